#pragma once
// Small GUI tools of the helper library that its widgets and the program's views
// and panels share: focus tests, check-box and button-group tools, the drop-down
// panel factory, colour mixing and font fitting. Where the foundation has the same
// tool, these are its names inside the library. GUI thread only.
#include <QColor>
#include <QPoint>
#include <QRectF>
#include <QSize>
#include <QString>
#include <QVariant>

class QAction;
class QButtonGroup;
class QCheckBox;
class QFont;
class QGraphicsView;
class QPainter;
class QWidget;

namespace VltHelper {

class QMenuX;

// ---- widgets and focus

// Visible, enabled and taking focus in some way.
bool isFocusable(QWidget *widget);
// The next widget after start in the focus chain that has no focus proxy, is
// visible, enabled, takes focus and (when within is given) lies inside within;
// null when the chain ends or comes back to start.
QWidget *nextFocusableChild(QWidget *start, QWidget *within);
// widget is ancestor or lies below it; false for a null ancestor.
bool isSelfOrAncestor(QWidget *ancestor, QWidget *widget);
// Makes every tab page that holds the widget the current page of its tab widget.
void bringToFrontInTabs(QWidget *widget);
void setPropertyAndRepolish(QWidget *widget, const char *name, const QVariant &value);
void setBackgroundColor(QWidget *widget, const QColor &colour);
// The position nearest pos at which a window of the size lies inside the available
// area of the widget's screen; one larger than the area keeps its right (bottom)
// edge inside.
QPoint clampToScreen(QPoint pos, QSize size, QWidget *widget);
QRectF mapRectToViewport(QGraphicsView *view, const QRectF &sceneRect);
// The platform's name of the modifier key ("Ctrl"); "AltGr" for exactly Control+Alt,
// which is how the keyboard reports that key.
QString modifierKeyName(Qt::KeyboardModifiers modifiers);

// ---- check boxes and button groups (tri-state values: -1 partly, 0 off, 1 on)

int checkBoxState(QCheckBox *box);
// A negative state switches tri-state on; 0 or 1 with leaveTristate switches it off.
void setCheckBoxState(QCheckBox *box, int state, bool leaveTristate);
// With invert, 0 and 1 swap; every other value stays.
int invertTriState(int value, bool invert);
// -1 unchecks every button; another id checks its button when there is one.
void setCheckedButton(QButtonGroup *group, int id);
// Unchecks every button, also of an exclusive group, which stays exclusive.
void uncheckAll(QButtonGroup *group);

// ---- menus

// A drop-down panel: a new menu (with the parent) whose only entry shows widget.
QMenuX *createWidgetMenu(QWidget *widget, QWidget *parent);
// Opens the menu of the action's tool button in the first tool bar that holds the
// action, after bringing that tool bar's tab pages to the front.
void showActionMenu(QAction *action);

// ---- drawing

void drawLine(QPainter *painter, qreal x1, qreal y1, qreal x2, qreal y2);
// a * (1 - t) + b * t per colour channel, t clamped to [0, 1], with the given alpha.
QColor mixColor(double t, const QColor &a, const QColor &b, int alpha = 255);
// Gives the font the largest pixel size from startSize down to minSize at which the
// text is at most maxWidth wide; false (font at minSize) when none fits.
bool fitFontPixelSize(QFont &font, const QString &text, int maxWidth, int startSize, int minSize);

} // namespace VltHelper
