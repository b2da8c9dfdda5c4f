#pragma once
// Document kind 1: a kind without function. No suffix leads to it, and its
// load and save always fail.
#include "kernel/AbstractDoc.h"

class SoundDoc : public AbstractDoc
{
    Q_OBJECT
public:
    SoundDoc() = default;

    int kind() const override { return 1; }
    bool load(const QString &fileName, QString &err) override;
    bool save(const QString &fileName, QString &err) override;
};
