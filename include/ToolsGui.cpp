/*
 * Wraps Qt widget calls so that callers need not handle their side effects: signals while a
 * selection is restored, menus that reopen on the closing click, widgets that a tool bar keeps
 * visible. The functions work directly on the widgets passed in, and several are thin layers over
 * a more general one next to them. State outlives a call in two places: lastMenuCloseTime, which
 * links successive execMenuAtWidget calls, and QSettings, where the file dialogs keep their
 * folder.
 */
#include "ToolsGui.h"

#include "ProgramClock.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QAction>
#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QListWidget>
#include <QMenu>
#include <QScreen>
#include <QScrollBar>
#include <QSettings>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>

#include <algorithm>

double lastMenuCloseTime = 0.0;

QAction *popupMenuAtWidget(QWidget *widget, QMenu *menu, bool below, int gap)
{
    // The menu is not laid out yet, so its height comes from sizeHint. Above the widget, gap 4 and
    // height 100 give y = -104: the menu ends 4 pixels over the top edge.
    const int y = below ? gap + widget->height() : -gap - menu->sizeHint().height();
    return menu->exec(widget->mapToGlobal(QPoint(0, y)));
}

QAction *execMenuAtWidget(QWidget *widget, QMenu *menu, bool below, int gap)
{
    // One time serves all widgets: after a menu closes at 10.0, no button opens one through here
    // before 10.2.
    if (getTimeSec() < lastMenuCloseTime + 0.2)
        return nullptr;
    QAction *action = popupMenuAtWidget(widget, menu, below, gap);
    // exec blocks while the menu is open, so the time must be read after it; a menu dismissed
    // without a choice counts too.
    lastMenuCloseTime = getTimeSec();
    return action;
}

void addComboSeparator(QComboBox *box)
{
    // A separator takes up an index of its own, so items added later are numbered after it.
    box->insertSeparator(box->count());
}

QVariant comboCurrentData(QComboBox *box, const QVariant &defaultValue, int role)
{
    const int index = box->currentIndex();
    // An item that is current but has no data under role gives an invalid QVariant, not
    // defaultValue.
    return index < 0 ? defaultValue : box->itemData(index, role);
}

void selectComboData(QComboBox *box, const QVariant &value, bool clearIfMissing, int role)
{
    const int index = box->findData(value, role, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (index >= 0)
        box->setCurrentIndex(index);
    else if (clearIfMissing)
        box->setCurrentIndex(-1);
}

void setComboCurrentData(QComboBox *box, const QVariant &value, bool clearIfMissing, int role)
{
    // The earlier blocking state is put back afterwards, so a caller that already blocks the box
    // stays blocked.
    const bool wasBlocked = box->blockSignals(true);
    selectComboData(box, value, clearIfMissing, role);
    box->blockSignals(wasBlocked);
}

void appendShortcutsText(QString &text, const QList<QKeySequence> &shortcuts, const QString &extra)
{
    // extra alone adds nothing; it only accompanies real shortcuts.
    if (shortcuts.isEmpty())
        return;
    QStringList keys;
    for (const QKeySequence &k : shortcuts)
        keys << k.toString(QKeySequence::NativeText);
    if (!extra.isEmpty())
        keys << extra;
    // Ctrl+O and F3 with extra "Del" append " [Ctrl+O; F3; Del]".
    text += " [" + keys.join("; ") + "]";
}

void appendShortcutsToToolTipFrom(QAction *action, QAction *source, const QString &extra, int maxCount)
{
    QList<QKeySequence> shortcuts = source->shortcuts();
    // A maxCount of 0 empties the list, which leaves the tool tip untouched.
    if (maxCount >= 0 && shortcuts.size() > maxCount)
        shortcuts = shortcuts.mid(0, maxCount);
    if (shortcuts.isEmpty())
        return;
    // Without a tool tip of its own an action returns one derived from its text, and setToolTip
    // below makes that fixed. Each call appends again, so a second one adds a second bracket.
    QString tip = action->toolTip();
    appendShortcutsText(tip, shortcuts, extra);
    action->setToolTip(tip);
}

void appendShortcutsToToolTip(QAction *action, const QString &extra, int maxCount)
{
    appendShortcutsToToolTipFrom(action, action, extra, maxCount);
}

void addToolBarAction(QToolBar *bar, QAction *action, int buttonStyle, int autoRepeat)
{
    bar->addAction(action);
    // The bar creates the button in addAction, so it can be looked up only now. Separators and
    // custom widgets are no QToolButton and keep their own look.
    auto *button = qobject_cast<QToolButton *>(bar->widgetForAction(action));
    if (!button)
        return;
    if (buttonStyle != -1)
        button->setToolButtonStyle(Qt::ToolButtonStyle(buttonStyle));
    if (autoRepeat != -1)
        button->setAutoRepeat(autoRepeat != 0);
}

void triggerIfEnabled(QAction *action)
{
    if (action->isVisible() && action->isEnabled())
        action->trigger();
}

void setVisibleInToolBar(QWidget *widget, bool visible)
{
    // Only the direct parent is checked: a widget nested deeper in a tool bar is shown or hidden
    // itself.
    if (auto *bar = qobject_cast<QToolBar *>(widget->parentWidget())) {
        for (QAction *a : bar->actions()) {
            if (bar->widgetForAction(a) == widget) {
                a->setVisible(visible);
                return;
            }
        }
        return;
    }
    widget->setVisible(visible);
}

QString modifierKeyText(Qt::KeyboardModifiers modifiers)
{
    // A key sequence needs a key, so A is added and cut off again: "Ctrl+A" gives "Ctrl". Where
    // the platform writes no plus sign, as macOS does, the cut falls before the final A. No
    // modifier gives an empty text.
    const QString text = QKeySequence(int(modifiers) + Qt::Key_A).toString(QKeySequence::NativeText);
    int cut = text.indexOf('+');
    if (cut < 0)
        cut = text.lastIndexOf('A');
    return cut < 0 ? text : text.left(cut);
}

Qt::KeyboardModifiers currentKeyboardModifiers()
{
    return QGuiApplication::queryKeyboardModifiers();
}

QString effectiveWindowTitle(QWidget *widget)
{
    QString title = widget->windowTitle();
    return title.replace(QStringLiteral("[*]"), widget->isWindowModified() ? QStringLiteral("*") : QString());
}

void updateContextHelpButton(QWidget *dialog)
{
    bool anyHelp = false;
    for (QWidget *w : dialog->findChildren<QWidget *>()) {
        // The search covers the whole subtree but not the dialog's own help text; one hit is
        // enough.
        if (!w->whatsThis().isEmpty()) {
            anyHelp = true;
            break;
        }
    }
    Qt::WindowFlags flags = dialog->windowFlags();
    flags.setFlag(Qt::WindowContextHelpButtonHint, anyHelp);
    // Changing the flags of a visible window hides it, so call this before show, or show the
    // window again afterwards.
    dialog->setWindowFlags(flags);
}

void removeContextHelpButton(QWidget *window)
{
    window->setWindowFlags(window->windowFlags() & ~Qt::WindowContextHelpButtonHint);
}

QPoint keepOnScreen(QPoint pos, QSize size, const QRect &area)
{
    // The lower bound is applied first, so the right edge wins. In an area from 0 to 1920, width
    // 300 at x 1800 moves to 1620, and width 2000 ends at -80.
    const int x = std::min(area.left() + area.width() - size.width(), std::max(pos.x(), area.left()));
    const int y = std::min(area.top() + area.height() - size.height(), std::max(pos.y(), area.top()));
    return QPoint(x, y);
}

QPoint keepOnScreen(QPoint pos, QSize size, QWidget *widget)
{
    // Without a widget the primary screen counts; with no screen at all pos comes back unchanged.
    QScreen *screen = widget ? widget->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return pos;
    return keepOnScreen(pos, size, screen->availableGeometry());
}

void repolish(QWidget *widget, bool recursive)
{
    widget->style()->unpolish(widget);
    widget->style()->polish(widget);
    if (!recursive)
        return;
    // Each call takes one level and recurses. Searching the full subtree here would polish deeper
    // widgets repeatedly.
    for (QWidget *child : widget->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly))
        repolish(child, true);
}

void setPropertyRepolish(QObject *widget, const char *name, const QVariant &value, bool recursive)
{
    // Polishing is costly, so an equal value ends here. An object that is no widget gets the
    // property only.
    if (widget->property(name) == value)
        return;
    widget->setProperty(name, value);
    if (auto *w = qobject_cast<QWidget *>(widget))
        repolish(w, recursive);
}

void setStyleSheetBackground(QWidget *widget, const QColor &colour)
{
    // HexArgb keeps the alpha value. This replaces the widget's whole style sheet, and without a
    // selector the rule reaches its children too.
    widget->setStyleSheet(QStringLiteral("background: %1;").arg(colour.name(QColor::HexArgb)));
}

void setButtonCheckedSilently(QAbstractButton *button, bool checked)
{
    const bool wasBlocked = button->blockSignals(true);
    const bool wasExclusive = button->autoExclusive();
    // Qt refuses to uncheck the checked one of auto-exclusive siblings, so exclusivity is lifted
    // for the change. When checking it stays on, so that the siblings get unchecked.
    if (!checked)
        button->setAutoExclusive(false);
    button->setChecked(checked);
    button->setAutoExclusive(wasExclusive);
    button->blockSignals(wasBlocked);
}

QList<QListWidgetItem *> selectedListItems(QListWidget *list)
{
    QList<QListWidgetItem *> items;
    for (int row = 0; row < list->count(); ++row) {
        QListWidgetItem *item = list->item(row);
        if (item->isSelected())
            items << item;
    }
    return items;
}

QPoint getScrollAreaPos(QAbstractScrollArea *area)
{
    const QScrollBar *h = area->horizontalScrollBar();
    const QScrollBar *v = area->verticalScrollBar();
    // A bar ranging from -100 and standing at -40 gives 60; setScrollPos adds the minimum back.
    return QPoint(h->value() - h->minimum(), v->value() - v->minimum());
}

QPoint getScrollPos(QObject *widget)
{
    if (!widget)
        return QPoint(0, 0);
    // The test goes by class name, so the class itself need not be known here. A property that is
    // missing reads as 0.
    if (widget->inherits(SCROLL_ZOOM_CLIENT_CLASS))
        return QPoint(widget->property(SCROLL_ZOOM_CLIENT_HPOS).toInt(),
                      widget->property(SCROLL_ZOOM_CLIENT_VPOS).toInt());
    if (auto *area = qobject_cast<QAbstractScrollArea *>(widget))
        return getScrollAreaPos(area);
    return QPoint(0, 0);
}

void setScrollPos(QAbstractScrollArea *area, QPoint pos)
{
    QScrollBar *h = area->horizontalScrollBar();
    QScrollBar *v = area->verticalScrollBar();
    // A bar clamps to its current range, so the content needs its final size before a position is
    // restored.
    h->setValue(pos.x() + h->minimum());
    v->setValue(pos.y() + v->minimum());
}

namespace {

QString rememberedStart(const QSettings &settings, const QString &fileName, const QString &settingsKey,
                        const QString &defaultDir)
{
    // With "/data" stored, an empty name starts at "/data" and "a.txt" at "/data/a.txt"; for
    // "/tmp/b.txt" the settings are not read.
    const bool relative = !fileName.isEmpty() && QFileInfo(fileName).isRelative();
    QString start = fileName;
    if (fileName.isEmpty() || relative) {
        start = settings.value(settingsKey, defaultDir).toString();
        if (defaultDir != "." && !QDir(start).exists())
            start = defaultDir;
        if (relative)
            start += "/" + fileName;
    }
    return start;
}

template <typename Dialog>
QString runRemembered(Dialog dialog, QWidget *parent, const QString &caption, const QString &fileName,
                      const QString &filter, const QString &settingsKey, const QString &defaultDir,
                      QString *selectedFilter)
{
    QSettings settings;
    const QString start = rememberedStart(settings, fileName, settingsKey, defaultDir);
    // Default arguments are lost through a function pointer, so the options are passed explicitly.
    const QString result = dialog(parent, caption, start, filter, selectedFilter, QFileDialog::Options());
    if (!result.isEmpty())
        settings.setValue(settingsKey, QFileInfo(result).path());
    return result;
}

} // namespace

QString getOpenFileNameRemembered(QWidget *parent, const QString &caption, const QString &fileName,
                                  const QString &filter, const QString &settingsKey, const QString &defaultDir,
                                  QString *selectedFilter)
{
    return runRemembered(&QFileDialog::getOpenFileName, parent, caption, fileName, filter, settingsKey, defaultDir,
                         selectedFilter);
}

QString getSaveFileNameRemembered(QWidget *parent, const QString &caption, const QString &fileName,
                                  const QString &filter, const QString &settingsKey, const QString &defaultDir,
                                  QString *selectedFilter)
{
    return runRemembered(&QFileDialog::getSaveFileName, parent, caption, fileName, filter, settingsKey, defaultDir,
                         selectedFilter);
}

QString uniqueNumberedFilePath(const QDir &dir, const QString &prefix, const QString &suffix)
{
    // The lowest free number wins, even in a gap: with 0 and 2 taken it is 1. Nothing is created,
    // so repeated calls return the same path until the caller makes the file.
    for (qint64 i = 0;; ++i) {
        const QString path = dir.filePath(prefix + QString::number(i) + suffix);
        if (!QFileInfo::exists(path))
            return path;
    }
}
