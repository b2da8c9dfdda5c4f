#pragma once
// The view of a sound document (a kind without function of its own): an
// empty view whose GUI state is always empty.
//
// GUI thread only.
#include "AbstractView.h"

class SoundView : public AbstractView
{
    Q_OBJECT
public:
    explicit SoundView(AbstractDoc *doc, QWidget *parent = nullptr) : AbstractView(doc, parent) {}
};
