// marisco-probe keyboard OUT.png: the piano keyboard with its defaults, its picture,
// its key layout and what its status bar says over a black key.
#include "ProbeCommand.h"

#include "vltHelper/Claviature.h"

#include <QApplication>
#include <QJsonArray>
#include <QMouseEvent>
#include <QStatusBar>

using VltHelper::Claviature;

namespace {

int runKeyboard(const QStringList &args)
{
    if (args.size() != 1)
        return probeFail("keyboard: give one output file");

    Claviature keyboard;
    QStatusBar statusBar;
    keyboard.setStatusBar(&statusBar);
    keyboard.setTopEdgeColor(QColor(255, 0, 0));
    keyboard.resize(880, 100);

    QSize size;
    QString error;
    if (!probeSaveWidget(&keyboard, args.first(), &size, &error))
        return probeFail(error);

    // Read only after the picture is made: a hidden widget gets its resize event when it is shown,
    // so pixel positions asked for earlier need not belong to the width of 880.
    QJsonArray keys;
    for (int i = 0; i < keyboard.keyCount(); ++i) {
        keys.append(QJsonObject{{"pitch", keyboard.lowestPitch() + i},
                                {"start", keyboard.keyStarts()[i]},
                                {"end", keyboard.keyEnds()[i]},
                                {"startPx", keyboard.keyStartsPx()[i]},
                                {"endPx", keyboard.keyEndsPx()[i]}});
    }

    // The key arrays are indexed from the lowest pitch, so with a lowest pitch of 21 the key 61 is
    // entry 40. The rectangle is in floating point; its centre is rounded to a whole pixel for the
    // event.
    const QPoint middle61 = keyboard.exactKeyRects()[61 - keyboard.lowestPitch()].center().toPoint();
    QMouseEvent move(QEvent::MouseMove, middle61, keyboard.mapToGlobal(middle61), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    // sendEvent() delivers the move before it returns, without the real cursor and without a turn
    // of the event loop, so the status bar's message can be read straight afterwards.
    QApplication::sendEvent(&keyboard, &move);

    QJsonObject result = probeSizeEntry(size);
    result["keys"] = keys;
    result["hover61"] = statusBar.currentMessage();
    probePrintJson(result);
    return 0;
}

} // namespace

MARISCO_PROBE_COMMAND("keyboard", "OUT.png",
                      "renders the piano keyboard (21..108, 880 x 100, red edge line) into OUT.png and prints its "
                      "size, its keys' positions and the status text over key 61 as JSON",
                      runKeyboard);
