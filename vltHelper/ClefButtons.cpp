/*
 * Assembles clef buttons into a bar and its drop-down and wires them to an optional editor. Each
 * button, "more" included, comes from createClefButton, which takes icon, size and tool tip from
 * one renderClefIcon call. createClefToolbar walks two code tables, placing each button in the bar
 * or menu before connecting and grouping it. Editor and groups are independent: either may be
 * null, and its step is then skipped.
 */
#include "ClefButtons.h"

#include "ClefIcons.h"
#include "NoteLib.h"
#include "TabbedMenu.h"
#include "ToolBarMenu.h"
#include "myWidgetAction.h"
#include "myToolButton.h"
#include "widgetClefEdit.h"

#include <QButtonGroup>
#include <QGroupBox>
#include <QToolBar>

namespace VltHelper {

namespace {

const int kQuickCodes[] = {88, 152, 81, 73, 74, 83, 92};
const int kMoreCodes[] = {24, 96, 97, 89, 65, 82, 138, 66};

void connectToEditor(myToolButton *button, widgetClefEdit *editor)
{
    if (!editor)
        return;
    QObject::connect(button, &QAbstractButton::clicked, editor, &widgetClefEdit::setClefFromButton);
    QObject::connect(button, &DblToolButton::doubleClicked, editor, &widgetClefEdit::acceptSelectedClef);
}

void addToGroup(QButtonGroup *group, myToolButton *button, int code)
{
    if (!group)
        return;
    button->setCheckable(true);
    group->addButton(button, code);
}

} // namespace

myToolButton *createClefButton(int code, bool tall, bool withStaff, QWidget *parent)
{
    auto *button = new myToolButton(parent);
    QSize size;
    QString toolTip;
    // Fills size and toolTip through references, so it has to run before both are read below.
    button->setIcon(renderClefIcon(code, tall, withStaff, size, toolTip));
    button->setIconSize(size);
    // Keeps the low byte, so a code of -104 is stored as 152.
    button->setProperty("data", code & 0xFF);
    button->setToolTip(toolTip);
    button->setFocusPolicy(Qt::StrongFocus);
    return button;
}

QToolBar *createClefToolbar(QWidget *parent, widgetClefEdit *editor, ClefButtonGroups *groups)
{
    auto *bar = new QToolBar(parent);
    bar->setObjectName(QStringLiteral("ClefToolbar"));
    bar->setFloatable(false);
    bar->setFocusPolicy(Qt::StrongFocus);
    // This group is a child of the bar and the second one of the "more" button, so the pointers
    // handed out last no longer than the bar.
    QButtonGroup *quick = groups ? new QButtonGroup(bar) : nullptr;
    for (int code : kQuickCodes) {
        myToolButton *button = createClefButton(code, true, true, bar);
        // True only before the first addWidget, so the first button (code 88) sets the bar's icon
        // size and takes its focus.
        if (bar->actions().isEmpty()) {
            bar->setIconSize(button->iconSize());
            bar->setFocusProxy(button);
        }
        bar->addWidget(button);
        connectToEditor(button, editor);
        addToGroup(quick, button, code);
    }

    myToolButton *moreButton = createClefButton(clefMoreButtonCode, true, false, bar);
    moreButton->setPopupMode(QToolButton::InstantPopup);
    auto *moreMenu = new ToolBarMenu(moreButton, 1);
    QButtonGroup *more = groups ? new QButtonGroup(moreButton) : nullptr;
    for (int code : kMoreCodes) {
        myToolButton *button = createClefButton(code, true, true, moreButton);
        moreMenu->addButton(button, 0);
        connectToEditor(button, editor);
        addToGroup(more, button, code);
    }
    moreButton->setMenu(moreMenu->menu());
    // The builder is only a helper: the menu and its rows live with the button.
    delete moreMenu;
    bar->addWidget(moreButton);

    if (groups) {
        groups->quick = quick;
        groups->more = more;
        if (editor)
            editor->setButtonGroups(quick, more);
    }
    return bar;
}

QGroupBox *createQuickChoiceHeader(QWidget *parent)
{
    // Runs before the header list is read; value(0) gives an empty title if that list is empty.
    NoteLib::initTables();
    auto *box = new QGroupBox(NoteLib::m_clefDialogHeaders.value(0), parent);
    box->setFlat(true);
    return box;
}

} // namespace VltHelper
