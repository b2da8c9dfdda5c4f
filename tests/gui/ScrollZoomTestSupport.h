#pragma once
// What the scroll-zoom tests share: mouse events through the window system
// (hover, held buttons and modifiers as a person's would come), wheel events
// and a shown bar.
#define QTEST_QPA_MOUSE_HANDLING
#include <QApplication>
#include <QTest>
#include <QWheelEvent>
#include <QPointer>
#include <QWidget>
#include <QWindow>
#include <qpa/qwindowsysteminterface.h>

namespace scrollZoomTest {

// The window system drops a move to where the cursor already is, so that a
// new widget at the place of an old one would not see the mouse come in:
// such a move goes one pixel aside first.
// A window the mouse was not in yet is entered first, as the window system
// reports it; only then do its widgets see the mouse come and go.
inline void mouseMove(QWidget *w, QPoint pos, Qt::KeyboardModifiers mods = Qt::NoModifier)
{
    static QPointer<QWindow> lastWindow;
    static QPoint lastGlobal(-1, -1);
    QWindow *window = w->window()->windowHandle();
    if (window && window != lastWindow) {
        const QPoint global = w->mapToGlobal(pos);
        QWindowSystemInterface::handleEnterEvent<QWindowSystemInterface::SynchronousDelivery>(
            window, window->mapFromGlobal(global), global);
        lastWindow = window;
    }
    const QPoint global = w->mapToGlobal(pos);
    if (global == lastGlobal)
        QTest::mouseEvent(QTest::MouseMove, w, Qt::NoButton, mods, pos + QPoint(pos.x() > 0 ? -1 : 1, 0));
    QTest::mouseEvent(QTest::MouseMove, w, Qt::NoButton, mods, pos);
    lastGlobal = global;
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
