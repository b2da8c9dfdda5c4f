// marisco-probe mdi DEPTH OP...: the split document area as the GUI document
// manager sets it up (tabbed, movable and closable tabs, tab drag), shown in an
// active window, after the operations in order; prints its panes and windows.
#include "ProbeCommand.h"

#include "vltHelper/DropMdiArea.h"
#include "vltHelper/SplitMdiArea.h"

#include <QApplication>
#include <QJsonArray>
#include <QLabel>
#include <QMdiSubWindow>
#include <QSplitter>
#include <QTabBar>
#include <QTest>

#include <memory>

using namespace VltHelper;

namespace {

const int MAX_DEPTH = 10;

// Lets deferred deletions and queued calls (a pane emptied by a close goes on
// the next turn) run.
void settle()
{
    // processEvents() can leave a deferred deletion pending when it was posted at the same event
    // loop level, hence the explicit call. The rounds repeat because a queued call may post
    // another deletion or call, which the next round picks up.
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }
}

// Checks the form only: "add:2" passes, "add:" and "add:-1" do not. Whether the pane exists
// depends on the splits done by then, so that is tested when the operation runs.
bool validOp(const QString &op)
{
    static const QStringList plain = {"add", "h", "v", "u", "next", "prev", "close"};
    if (plain.contains(op))
        return true;
    if (!op.startsWith("add:"))
        return false;
    bool ok = false;
    const int k = op.mid(4).toInt(&ok);
    return ok && k >= 0;
}

// Counts the splitters of that name between the pane and the area: 0 for a pane that lies in none,
// 2 for one inside a splitter within another. The area itself ends the walk and is not counted.
int splitterDepth(QWidget *pane, QWidget *area)
{
    int n = 0;
    for (QWidget *w = pane->parentWidget(); w && w != area; w = w->parentWidget())
        n += qobject_cast<QSplitter *>(w) && w->objectName() == QLatin1String("SplitMdiAreaSplitter");
    return n;
}

int runMdi(const QStringList &args)
{
    if (args.isEmpty())
        return probeFail("mdi: give the depth and the operations");
    bool ok = false;
    const int depth = args.first().toInt(&ok);
    if (!ok || depth < 1 || depth > MAX_DEPTH)
        return probeFail(QString("mdi: bad depth '%1' (1..%2)").arg(args.first()).arg(MAX_DEPTH));
    const QStringList ops = args.mid(1);
    // All operations are checked before the window is built, so a misspelt last one fails before
    // the first has run.
    for (const QString &op : ops) {
        if (!validOp(op))
            return probeFail(QString("mdi: unknown operation '%1'").arg(op));
    }

    auto area = std::make_unique<SplitMdiArea>(depth);
    area->setViewMode(QMdiArea::TabbedView);
    area->setTabsMovable(true);
    area->setTabsClosable(true);
    area->setTabDragEnabled(true);
    area->resize(1200, 800);
    area->show();
    area->activateWindow();
    // Qt has a focus widget only while one of the application's windows is active, and the key
    // presses of next and prev go to that widget.
    if (!QTest::qWaitForWindowActive(area.get()))
        return probeFail("mdi: the window did not become active");

    // The count never goes down, so a title is not used again after a close: add, close, add gives
    // w1 and then w2.
    int windows = 0;
    int nullSplits = 0;
    for (const QString &op : ops) {
        if (op == "add" || op.startsWith("add:")) {
            QMdiArea *pane = nullptr;
            if (op.startsWith("add:")) {
                const int k = op.mid(4).toInt();
                // Panes count from 0: with two panes, add:1 is the last that works and add:2
                // fails.
                if (k >= area->numAreas())
                    return probeFail(QString("mdi: %1: there is no pane %2").arg(op).arg(k));
                pane = area->panes()[k];
            }
            auto *window = new QMdiSubWindow;
            const QString title = QString("w%1").arg(++windows);
            window->setWidget(new QLabel(title));
            // Closing then also deletes the window, as a deferred deletion that settle() carries
            // out. The label needs no care of its own, as setWidget() makes it a child of the
            // window.
            window->setAttribute(Qt::WA_DeleteOnClose);
            window->setWindowTitle(title);
            area->addSubWindow(window, Qt::WindowFlags(), pane, -1);
            window->show();
            area->setActiveSubWindow(window);
        } else if (op == "h" || op == "v") {
            if (!area->split(op == "h" ? Qt::Horizontal : Qt::Vertical))
                ++nullSplits;
        } else if (op == "u") {
            area->unsplit();
        } else if (op == "next" || op == "prev") {
            // Without a focus widget the keys go to the area itself. Qt reports Shift+Tab as
            // Key_Backtab, so prev sends that key with both modifiers.
            QWidget *focus = QApplication::focusWidget() ? QApplication::focusWidget() : area.get();
            if (op == "next")
                QTest::keyClick(focus, Qt::Key_Tab, Qt::ControlModifier);
            else
                QTest::keyClick(focus, Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier);
        } else if (op == "close") {
            // With no active window a close does nothing and is no error. Settling at once lets
            // the next operation see the panes as they are after the close, which matters for the
            // number in add:K.
            if (QMdiSubWindow *active = area->activeSubWindow())
                active->close();
            settle();
        }
    }
    // Covers what operations other than close have left queued, before the state is read.
    settle();

    QJsonObject out;
    out["panes"] = area->numAreas();
    out["canSplit"] = area->canSplit();
    out["canUnsplit"] = area->canUnsplit();
    out["nullSplits"] = nullSplits;
    QJsonArray titles;
    for (QMdiSubWindow *w : area->subWindowList())
        titles.append(w->windowTitle());
    out["windows"] = titles;
    QMdiSubWindow *active = area->activeSubWindow();
    // JSON null means that no window is active, which an empty string could not tell from an empty
    // title.
    out["active"] = active ? QJsonValue(active->windowTitle()) : QJsonValue(QJsonValue::Null);
    QJsonArray depths, activeArea;
    // Both lists follow the order of panes(), so entry K describes the pane that add:K would use.
    // A pane without a tab bar gives null in activeArea; a bar on which the property was never set
    // gives false.
    for (DropMdiArea *pane : area->panes()) {
        depths.append(splitterDepth(pane, area.get()));
        QTabBar *bar = DropMdiArea::tabBarOf(pane);
        activeArea.append(bar ? QJsonValue(bar->property("activeArea").toBool()) : QJsonValue(QJsonValue::Null));
    }
    out["depths"] = depths;
    out["activeArea"] = activeArea;
    probePrintJson(out);
    return 0;
}

} // namespace

MARISCO_PROBE_COMMAND("mdi", "DEPTH OP...",
                      "the split document area after operations (add, add:K, h, v, u, next, prev, close)", runMdi);
