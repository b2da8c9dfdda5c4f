#pragma once
// The base of every view of a document: a widget that keeps the document it
// shows and the view's GUI state (scroll position, zoom, ...) as one QVariant,
// which the project file stores as the document's user data. The analysis
// views that draw a document derive from it; until they exist, the two kinds
// are plain placeholders that only keep their state.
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

    // The view's state as stored in a project; kept exactly as given.
    virtual QVariant guiData() const { return m_guiData; }
    virtual void setGuiData(const QVariant &data) { m_guiData = data; }

    // The view of a document's kind: RecogView for kind 0, SoundView for kind
    // 1, none for any other. The caller owns the result.
    static AbstractView *createView(AbstractDoc *doc, QWidget *parent = nullptr);

private:
    QPointer<AbstractDoc> m_doc;
    QVariant m_guiData;
};
