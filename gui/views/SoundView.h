#pragma once
// The view of a sound document (a kind without function of its own): it only
// keeps its document and state.
//
// GUI thread only.
#include "AbstractView.h"

class SoundView : public AbstractView
{
    Q_OBJECT
public:
    explicit SoundView(AbstractDoc *doc, QWidget *parent = nullptr) : AbstractView(doc, parent) {}
};
