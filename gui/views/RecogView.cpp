#include "RecogView.h"

#include "kernel/recogDoc/RecogDoc.h"

RecogView::RecogView(RecogDoc *doc, QWidget *parent) : AbstractView(doc, parent) {}

RecogDoc *RecogView::recogDoc() const { return qobject_cast<RecogDoc *>(doc()); }
