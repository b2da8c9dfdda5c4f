/*
 * Ties a widget to the document it shows and picks the concrete view class from the document's
 * kind. The state hooks are neutral, so a view without GUI state need not override them.
 */
#include "AbstractView.h"

#include "RecogView.h"
#include "SoundView.h"
#include "kernel/AbstractDoc.h"
#include "kernel/recogDoc/RecogDoc.h"

AbstractView::AbstractView(AbstractDoc *doc, QWidget *parent) : QWidget(parent), m_doc(doc) {}

AbstractView::~AbstractView() = default;

void AbstractView::setGuiData(const QVariant &) {}

QVariant AbstractView::guiData() const { return QVariant(); }

AbstractView *AbstractView::createView(AbstractDoc *doc, QWidget *parent)
{
    if (!doc)
        return nullptr;
    switch (doc->kind()) {
    case 0:
        // Kind 0 alone is not enough: a document that is no RecogDoc gets no view.
        if (auto *recog = qobject_cast<RecogDoc *>(doc))
            return new RecogView(recog, parent);
        return nullptr;
    case 1:
        return new SoundView(doc, parent);
    default:
        return nullptr;
    }
}
