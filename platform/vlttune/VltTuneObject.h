#pragma once
// The module's QObject, handed out by entry point 1: the program connects its
// signals (a score file of the module's own playback changed; a help request from
// one of the module's dialogs).
#include "VltTuneAbi.h"

#include <QObject>
#include <QString>

namespace VltTune {

class vlttuneObject : public QObject
{
    Q_OBJECT
public:
    explicit vlttuneObject(QObject *parent = nullptr);

signals:
    void VltFileChangedQueued(int CFN, VltTune::VltFilePos pos);
    void Help(QString sTarget);
};

} // namespace VltTune
