#pragma once
// The base of every view of a document: a widget that keeps the document it
// shows. The view's GUI state (zooms, scroll positions, display mode and the
// like) travels as one QVariant through the two virtuals below, so that it
// survives in the document's user data (and so in the project file) and can be
// handed from one view of a document to a new one.
//
// GUI thread only.
#include <QPointer>
#include "kernel/AbstractDoc.h"
#include <QVariant>
#include <QWidget>

class AbstractView : public QWidget
{
    Q_OBJECT
public:
    explicit AbstractView(AbstractDoc *doc, QWidget *parent = nullptr);
    ~AbstractView() override;

    // Null once the document is gone.
    AbstractDoc *doc() const { return m_doc; }

    // Restores the view's GUI state. Here: nothing.
    virtual void setGuiData(const QVariant &data);
    // The current GUI state. Here: an invalid QVariant.
    virtual QVariant guiData() const;

    // The view of a document's kind: RecogView for kind 0, SoundView for kind
    // 1, none for any other. The caller owns the result.
    static AbstractView *createView(AbstractDoc *doc, QWidget *parent = nullptr);

private:
    QPointer<AbstractDoc> m_doc;
};
