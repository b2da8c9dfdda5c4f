#pragma once
// The view of a recognition document. For now it draws nothing: it keeps the
// document, the view state and the selection, which the score export and the
// editing steps read and set again.
//
// GUI thread only.
#include "AbstractView.h"
#include "kernel/recogDoc/RecogSel.h"

class RecogDoc;

class RecogView : public AbstractView
{
    Q_OBJECT
public:
    explicit RecogView(RecogDoc *doc, QWidget *parent = nullptr);

    RecogDoc *recogDoc() const;
    RecogSel selection() const { return m_selection; }
    void setSelection(const RecogSel &sel) { m_selection = sel; }

private:
    RecogSel m_selection;
};
