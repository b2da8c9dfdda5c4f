#include "widgetnotelines.h"

#include "ClefItemH.h"
#include "sceneNotelines.h"

#include <QEvent>
#include <QScrollBar>

namespace VltHelper {

widgetnotelines::widgetnotelines(int flags, QWidget *parent)
    : QGraphicsView(parent)
    , m_scene(new sceneNotelines(flags, this))
{
    setScene(m_scene);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The view places the scene itself (centreScene); Qt must not re-centre it.
    setTransformationAnchor(QGraphicsView::NoAnchor);
    setResizeAnchor(QGraphicsView::NoAnchor);
    connect(m_scene, &sceneNotelines::sceneLinesChanged, this, &widgetnotelines::emitLinesChanged);
    const qreal s = m_scene->lineSpacing();
    m_clefItem = new ClefItemH(2.5 * s, 6 * s);
    m_clefItem->setPos(2 * s, m_scene->sceneHeight() / 2 - 3 * s);
    m_scene->addItem(m_clefItem);
}

void widgetnotelines::setClef(int code)
{
    m_scene->setClef(code);
    m_scene->update();
    viewport()->update();
}

QSize widgetnotelines::sizeHint() const
{
    return QSize(m_scene->sceneWidth(), m_scene->sceneHeight());
}

void widgetnotelines::setStdNotelines()
{
    emitLinesChanged();
}

void widgetnotelines::emitLinesChanged()
{
    emit linesChanged(m_scene->lines());
}

void widgetnotelines::resizeEvent(QResizeEvent *event)
{
    QGraphicsView::resizeEvent(event);
    centreScene();
}

void widgetnotelines::showEvent(QShowEvent *event)
{
    // Showing the view centres it on its anchor; the scene's area goes back in place.
    QGraphicsView::showEvent(event);
    centreScene();
}

void widgetnotelines::changeEvent(QEvent *event)
{
    QGraphicsView::changeEvent(event);
    // The scene paints grey and veiled while its view is disabled.
    if (event->type() == QEvent::EnabledChange) {
        m_scene->update();
        viewport()->update();
    }
}

void widgetnotelines::centreScene()
{
    // With the one-pixel frame, the value 1 puts scene x 0 at the view's x 0.
    horizontalScrollBar()->setValue(1 - (width() - m_scene->sceneWidth()) / 2);
    verticalScrollBar()->setValue(1 - (height() - m_scene->sceneHeight()) / 2);
}

} // namespace VltHelper
