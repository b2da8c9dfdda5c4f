/*
 * Shows a recognition view's zoom as text and disables the field while there is none.
 * ZoomBoxAction makes a box for each place that asks for its widget and passes a new view on to
 * all boxes it has created. Nothing here follows the zoom by itself: after a change the view has
 * to be set again.
 */
#include "ZoomBox.h"

#include <QMenu>

#include "gui/views/AbstractView.h"
#include "gui/views/RecogView.h"

ZoomBox::ZoomBox(QMenu *popup, QWidget *parent)
    : QLineEdit(parent), m_averageSign(QStringLiteral("Ø")), m_popup(popup)
{
    setObjectName(QStringLiteral("ZoomBox"));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAlignment(Qt::AlignCenter);
    setView(nullptr);
}

void ZoomBox::setView(QObject *view)
{
    ++m_updateCount;
    m_view = qobject_cast<AbstractView *>(view);
    m_recogView = qobject_cast<RecogView *>(view);
    const QString text = zoomText();
    setText(text);
    setEnabled(!text.isEmpty());
}

QString ZoomBox::zoomText() const
{
    if (!m_recogView)
        return QString();
    QVector<int> percents;
    int total = -1;
    bool differs = false;
    m_recogView->getZoomPercents(percents, total, differs);
    // A negative total means that there is no zoom to show; the empty text then disables the box.
    if (total < 0)
        return QString();
    const QString text = QStringLiteral("%1%").arg(total);
    // A total of 100 gives "100%", or "Ø 100%" when the view reports differing percents.
    return differs ? m_averageSign + QLatin1Char(' ') + text : text;
}

ZoomBoxAction::ZoomBoxAction(QMenu *popup, QObject *parent) : QWidgetAction(parent), m_popup(popup) {}

void ZoomBoxAction::updateFromView(QObject *view)
{
    ++m_updateCount;
    m_view = view;
    for (QWidget *w : createdWidgets())
        if (auto *box = qobject_cast<ZoomBox *>(w))
            box->setView(view);
}

QWidget *ZoomBoxAction::createWidget(QWidget *parent)
{
    auto *box = new ZoomBox(m_popup, parent);
    // The action keeps the last view, so that a box created after updateFromView() starts with the
    // right text.
    box->setView(m_view);
    return box;
}
