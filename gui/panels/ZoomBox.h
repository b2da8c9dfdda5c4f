#pragma once
// The zoom box of the tool bars: a small line edit that shows the total zoom
// of the current view in percent ("Ø " in front when the axes differ), empty
// and disabled when the view has no visible axis or is no recognition view.
// ZoomBoxAction makes one box per tool bar that shows it and hands each the
// current view. Typing a zoom and the arrow that opens the zoom popup join
// with the workspace panels; both classes count their updates.
//
// GUI thread only.
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QWidgetAction>

class AbstractView;
class RecogView;

class ZoomBox : public QLineEdit
{
    Q_OBJECT
public:
    ZoomBox(QMenu *popup, QWidget *parent);

    // Shows the view's zoom text; enabled only when it is not empty.
    void setView(QObject *view);
    QString zoomText() const;
    QMenu *popup() const { return m_popup; }
    int updateCount() const { return m_updateCount; }

private:
    QString m_averageSign;
    QPointer<QMenu> m_popup;
    QPointer<AbstractView> m_view;
    QPointer<RecogView> m_recogView;
    int m_updateCount = 0;
};

class ZoomBoxAction : public QWidgetAction
{
    Q_OBJECT
public:
    ZoomBoxAction(QMenu *popup, QObject *parent);

    // Every box made so far shows the view; boxes made later start with it.
    void updateFromView(QObject *view);
    QObject *view() const { return m_view; }
    int updateCount() const { return m_updateCount; }

protected:
    QWidget *createWidget(QWidget *parent) override;

private:
    QPointer<QMenu> m_popup;
    QPointer<QObject> m_view;
    int m_updateCount = 0;
};
