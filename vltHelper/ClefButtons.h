#pragma once
// The builders of the clef editor's buttons: a clef button, the quick-choice bar
// with its "more" drop-down, and the quick-choice header. GUI thread only.
class QButtonGroup;
class QGroupBox;
class QToolBar;
class QWidget;

namespace VltHelper {

class myToolButton;
class widgetClefEdit;

// The button groups of a quick-choice bar and of its "more" drop-down.
struct ClefButtonGroups
{
    QButtonGroup *quick = nullptr;
    QButtonGroup *more = nullptr;
};

// A button with the icon, icon size and tool tip of renderClefIcon, its code in the
// property "data" and strong focus.
myToolButton *createClefButton(int code, bool tall, bool withStaff, QWidget *parent);

// The quick-choice bar "ClefToolbar": seven clef buttons and a "more" button whose
// drop-down holds eight further clefs. With an editor, a click sets the clef and a
// double click accepts it. With groups, the buttons are checkable and grouped with
// their codes as ids; the groups are stored there and handed to the editor.
QToolBar *createClefToolbar(QWidget *parent, widgetClefEdit *editor, ClefButtonGroups *groups);

// A flat group box titled with the first clef dialog header ("Schnellwahl").
QGroupBox *createQuickChoiceHeader(QWidget *parent);

} // namespace VltHelper
