#pragma once
// Small helpers that the program's windows, dialogs, views and managers share:
// menus at a widget, combo boxes, actions and tool bars, window flags, style
// sheets, scroll positions, window placement and file dialogs that remember their
// folder. GUI thread only. None of them reports errors: each does what Qt allows.
#include <QColor>
#include <QDir>
#include <QKeySequence>
#include <QList>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>
#include <QVariant>

class QAbstractButton;
class QAbstractScrollArea;
class QAction;
class QComboBox;
class QListWidget;
class QListWidgetItem;
class QMenu;
class QObject;
class QToolBar;
class QWidget;

// ---- menus

// Program-clock time at which the last menu of execMenuAtWidget closed.
extern double lastMenuCloseTime;

// Runs the menu with its left edge at the widget's left edge, gap pixels below the
// widget or above it. Returns the triggered action or null.
QAction *popupMenuAtWidget(QWidget *widget, QMenu *menu, bool below = true, int gap = 0);
// The same, but opens nothing within 0.2 s of the last such menu closing: the
// click that closes a menu on its button must not open it again at once.
QAction *execMenuAtWidget(QWidget *widget, QMenu *menu, bool below = true, int gap = 0);

// ---- combo boxes

void addComboSeparator(QComboBox *box);
// The current item's data, or defaultValue when no item is current.
QVariant comboCurrentData(QComboBox *box, const QVariant &defaultValue = QVariant(), int role = Qt::UserRole);
// Selects the first item whose data equals value, without emitting signals. No
// such item: selects nothing when clearIfMissing, else leaves the selection.
void setComboCurrentData(QComboBox *box, const QVariant &value, bool clearIfMissing = false,
                         int role = Qt::UserRole);
// The same, with signals.
void selectComboData(QComboBox *box, const QVariant &value, bool clearIfMissing = false, int role = Qt::UserRole);

// ---- actions, tool tips, keys

// Appends " [keys; extra]" when there are shortcuts; nothing at all otherwise.
void appendShortcutsText(QString &text, const QList<QKeySequence> &shortcuts, const QString &extra = QString());
// Appends the action's first maxCount shortcuts (-1: all) to its tool tip.
void appendShortcutsToToolTip(QAction *action, const QString &extra = QString(), int maxCount = -1);
// Appends source's shortcuts to action's tool tip.
void appendShortcutsToToolTipFrom(QAction *action, QAction *source, const QString &extra = QString(),
                                  int maxCount = -1);
// Adds the action; its tool button gets the Qt::ToolButtonStyle buttonStyle and
// auto-repeat (autoRepeat != 0); -1 leaves either as it is.
void addToolBarAction(QToolBar *bar, QAction *action, int buttonStyle = -1, int autoRepeat = -1);
// Triggers the action only when it is visible and enabled.
void triggerIfEnabled(QAction *action);
// A widget inside a tool bar can only be hidden through its tool bar action.
void setVisibleInToolBar(QWidget *widget, bool visible);
// The bare name of one modifier key, as the platform writes it ("Ctrl").
QString modifierKeyText(Qt::KeyboardModifiers modifiers);
// The live keyboard state, not the state of the current event.
Qt::KeyboardModifiers currentKeyboardModifiers();

// ---- windows and dialogs

// The window title with "[*]" shown as "*" when the window is modified, else removed.
QString effectiveWindowTitle(QWidget *widget);
// Shows the context-help button exactly when a descendant has What's This help.
void updateContextHelpButton(QWidget *dialog);
void removeContextHelpButton(QWidget *window);
// The position nearest pos at which a window of the given size stays inside the
// available area of the widget's screen; a window larger than the area keeps its
// right and bottom edges inside.
QPoint keepOnScreen(QPoint pos, QSize size, QWidget *widget);
QPoint keepOnScreen(QPoint pos, QSize size, const QRect &area);

// ---- style

// Re-polishes the widget (and, when recursive, its whole subtree) so that style
// sheet rules on dynamic properties are evaluated again.
void repolish(QWidget *widget, bool recursive = false);
// Sets the dynamic property and re-polishes, but only when the value changes.
void setPropertyRepolish(QObject *widget, const char *name, const QVariant &value, bool recursive = false);
void setStyleSheetBackground(QWidget *widget, const QColor &colour);

// ---- buttons and lists

// Sets the checked state without signals; can uncheck the checked button of an
// exclusive group.
void setButtonCheckedSilently(QAbstractButton *button, bool checked);
// The selected items in row order.
QList<QListWidgetItem *> selectedListItems(QListWidget *list);

// ---- scroll positions

// The scroll-zoom client widgets of the analysis views are recognised by this
// class name and expose their offsets (int, pixels) through these properties.
inline constexpr const char *SCROLL_ZOOM_CLIENT_CLASS = "ScrollZoomClientWidget";
inline constexpr const char *SCROLL_ZOOM_CLIENT_HPOS = "scrollPosX";
inline constexpr const char *SCROLL_ZOOM_CLIENT_VPOS = "scrollPosY";

// Bar values relative to their minimum.
QPoint getScrollAreaPos(QAbstractScrollArea *area);
// A scroll-zoom client's offsets, a scroll area's position, or (0, 0).
QPoint getScrollPos(QObject *widget);
void setScrollPos(QAbstractScrollArea *area, QPoint pos);

// ---- files

// File dialogs that start in the folder remembered under settingsKey (defaultDir
// when none is stored, or when the stored one is gone unless defaultDir is "."),
// and remember the chosen file's folder. An absolute fileName is the start itself;
// a relative one is taken inside the start folder. Cancel stores nothing.
QString getOpenFileNameRemembered(QWidget *parent, const QString &caption, const QString &fileName,
                                  const QString &filter, const QString &settingsKey, const QString &defaultDir,
                                  QString *selectedFilter = nullptr);
QString getSaveFileNameRemembered(QWidget *parent, const QString &caption, const QString &fileName,
                                  const QString &filter, const QString &settingsKey, const QString &defaultDir,
                                  QString *selectedFilter = nullptr);
// dir/prefix + i + suffix for the first i = 0, 1, 2, ... that names no file.
QString uniqueNumberedFilePath(const QDir &dir, const QString &prefix, const QString &suffix);
