#pragma once
// What the scroll-zoom tests share: mouse events through the window system
// (hover, held buttons and modifiers as a person's would come), wheel events
// and a shown bar.
#define QTEST_QPA_MOUSE_HANDLING
#include <QApplication>
#include <QTest>
#include <QWheelEvent>
#include <QWidget>

namespace scrollZoomTest {

inline void mouseMove(QWidget *w, QPoint pos, Qt::KeyboardModifiers mods = Qt::NoModifier)
{
    QTest::mouseEvent(QTest::MouseMove, w, Qt::NoButton, mods, pos);
}

inline void mousePress(QWidget *w, QPoint pos, Qt::MouseButton button = Qt::LeftButton,
                       Qt::KeyboardModifiers mods = Qt::NoModifier)
{
    QTest::mouseEvent(QTest::MousePress, w, button, mods, pos);
}

inline void mouseRelease(QWidget *w, QPoint pos, Qt::MouseButton button = Qt::LeftButton,
                         Qt::KeyboardModifiers mods = Qt::NoModifier)
{
    QTest::mouseEvent(QTest::MouseRelease, w, button, mods, pos);
}

// A wheel event at the widget's centre; true when the widget accepted it.
inline bool wheel(QWidget *w, QPoint angleDelta, Qt::KeyboardModifiers mods = Qt::NoModifier,
                  QPoint pixelDelta = QPoint())
{
    const QPoint pos = w->rect().center();
    QWheelEvent event(pos, w->mapToGlobal(pos), pixelDelta, angleDelta, Qt::NoButton, mods, Qt::NoScrollPhase,
                      false);
    event.ignore();
    QApplication::sendEvent(w, &event);
    return event.isAccepted();
}

inline bool showAndWait(QWidget *w)
{
    w->show();
    return QTest::qWaitForWindowExposed(w);
}

} // namespace scrollZoomTest
