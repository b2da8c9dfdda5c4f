/*
 * Edits one clef byte through its bit fields. A click on a part's button reaches a slot that
 * merges that part's bits into the shown code and passes the result to setClef, which updates the
 * preview, the part buttons, the quick-choice groups and the name, and then emits. A temporary
 * clef is kept beside the chosen one, so hideTemporaryClef can go back. The part buttons must
 * exist before buildPart gives them their menus.
 */
#include "widgetClefEdit.h"

#include "ClefButtons.h"
#include "NoteLib.h"
#include "TabbedMenu.h"
#include "ToolBarMenu.h"
#include "myWidgetAction.h"
#include "VltToolsGui.h"
#include "myToolButton.h"
#include "sceneNotelines.h"
#include "widgetnotelines.h"

#include <QAbstractButton>
#include <QAction>
#include <QButtonGroup>
#include <QCheckBox>
#include <QCoreApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace VltHelper {

namespace {

const int kFormCodes[5] = {80, 81, 82, 83, 84};
const int kLineCodes[5] = {71, 79, 87, 95, 103};
const int kOctaveCodes[3] = {22, 86, 150};
// The clef a form gets when it is chosen while several clefs are shown.
const int kFormDefaults[8] = {88, 73, 74, 83, 92, 92, 92, 92};
const int kNoClefButton = 4;
const int kSeveralClefs = 255;
const int kNoClef = 92;
const int kFormMask = 0x07;
const int kLineMask = 0x38;
const int kOctaveMask = 0xC0;

QGroupBox *flatHeader(const QString &title, QWidget *parent)
{
    auto *box = new QGroupBox(title, parent);
    box->setFlat(true);
    return box;
}

// Checks exactly the buttons of the group whose id is id (none when no button
// has it), with exclusivity off meanwhile; returns the checked button.
QAbstractButton *checkOnly(QButtonGroup *group, int id)
{
    if (!group)
        return nullptr;
    const bool exclusive = group->exclusive();
    // An exclusive group refuses to uncheck its checked button, so reaching a state with none
    // checked needs this off.
    group->setExclusive(false);
    QAbstractButton *checked = nullptr;
    for (QAbstractButton *b : group->buttons()) {
        const bool on = group->id(b) == id;
        b->setChecked(on);
        if (on)
            checked = b;
    }
    group->setExclusive(exclusive);
    return checked;
}

} // namespace

widgetClefEdit::widgetClefEdit(QWidget *parent, int layoutMode)
    : QWidget(parent)
{
    Q_UNUSED(layoutMode)
    NoteLib::initTables();
    m_preview = new widgetnotelines(sceneNotelines::flagMiddleC, this);
    m_preview->setFocusPolicy(Qt::NoFocus);

    auto *partsBox = new QVBoxLayout;
    for (int i = 0; i < 3; ++i) {
        auto *button = new QToolButton(this);
        button->setText(QStringLiteral(" "));
        button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        button->setPopupMode(QToolButton::InstantPopup);
        button->setToolTip(NoteLib::m_clefPartNames.value(i));
        button->setFocusPolicy(Qt::StrongFocus);
        m_partButtons[size_t(i)] = button;
        partsBox->addWidget(button);
    }
    buildPart(partForm, m_formButtons, kFormCodes, false);
    buildPart(partLine, m_lineButtons, kLineCodes, true);
    buildPart(partOctave, m_octaveButtons, kOctaveCodes, false);

    m_invisibleBox = new QCheckBox(QCoreApplication::translate("VltHelper::widgetclefedit", "unsichtbar"), this);
    m_invisibleBox->hide();
    connect(m_invisibleBox, &QCheckBox::stateChanged, this, &widgetClefEdit::chkInvisible_stateChanged);
    partsBox->addWidget(m_invisibleBox);

    m_nameLabel = new QLabel(this);
    m_nameLabel->setFocusPolicy(Qt::NoFocus);

    auto *grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->addWidget(flatHeader(NoteLib::m_clefDialogHeaders.value(1), this), 0, 0, 1, 3);
    grid->addWidget(flatHeader(NoteLib::m_clefDialogHeaders.value(2), this), 0, 3, 1, 2);
    for (int column : {0, 2, 4})
        grid->addItem(new QSpacerItem(0, 0, QSizePolicy::Expanding, QSizePolicy::Minimum), 1, column);
    grid->addWidget(m_preview, 1, 1);
    grid->addLayout(partsBox, 1, 3);
    grid->addWidget(m_nameLabel, 2, 1, 1, 4);

    setFocusPolicy(Qt::StrongFocus);
    setFocusProxy(m_partButtons[0]);
}

// Defined here, where ToolBarMenu is a complete type, as unique_ptr needs it for deletion.
widgetClefEdit::~widgetClefEdit() = default;

template<size_t N>
void widgetClefEdit::buildPart(Part part, std::array<myToolButton *, N> &buttons, const int (&codes)[N], bool withStaff)
{
    static const QStringList *const hints[3] = {&NoteLib::m_clefShapeHints, &NoteLib::m_clefPositionHints,
                                                &NoteLib::m_clefOctaveHints};
    static void (widgetClefEdit::*const partSlots[3])() = {&widgetClefEdit::setClefFormFromButton,
                                                       &widgetClefEdit::setClefPosFromButton,
                                                       &widgetClefEdit::setClefOctFromButton};
    QToolButton *partButton = m_partButtons[part];
    auto menu = std::make_unique<ToolBarMenu>(partButton, 1);
    auto *group = new QButtonGroup(this);
    for (size_t i = 0; i < N; ++i) {
        myToolButton *button = createClefButton(codes[i], false, withStaff, this);
        button->setCheckable(true);
        button->setToolTip(hints[part]->value(int(i)));
        // The code is the id, so -1 matches no button when checkOnly clears the group.
        group->addButton(button, codes[i]);
        menu->addButton(button, 0);
        connect(button, &QAbstractButton::clicked, this, partSlots[part]);
        buttons[i] = button;
    }
    partButton->setIconSize(buttons[0]->iconSize());
    partButton->setMenu(menu->menu());
    m_partGroups[part] = group;
    m_partMenus[part] = std::move(menu);
}

myToolButton *widgetClefEdit::formButton(int form) const
{
    return form >= 0 && form < int(m_formButtons.size()) ? m_formButtons[size_t(form)] : nullptr;
}

myToolButton *widgetClefEdit::lineButton(int line) const
{
    return line >= 0 && line < int(m_lineButtons.size()) ? m_lineButtons[size_t(line)] : nullptr;
}

myToolButton *widgetClefEdit::octaveButton(int octave) const
{
    return octave >= 0 && octave < int(m_octaveButtons.size()) ? m_octaveButtons[size_t(octave)] : nullptr;
}

void widgetClefEdit::setButtonGroups(QButtonGroup *quick, QButtonGroup *more)
{
    // Not owned: both groups must live as long as setClef may be called. Null is allowed and
    // skipped.
    m_quickGroup = quick;
    m_moreGroup = more;
}

// Shows a code and announces it, even when it equals the old one; the slots of the three parts
// filter out unchanged codes themselves.
void widgetClefEdit::setClef(int code, bool temporary)
{
    code &= 0xFF;
    m_temporaryShown = temporary;
    (temporary ? m_temporaryCode : m_currentCode) = Clef(quint8(code));
    m_preview->setClef(code);

    const int form = code & kFormMask;
    if (form >= 4 || code == kSeveralClefs) {
        showNoClef(code == kSeveralClefs);
    } else {
        showPart(partForm, m_formButtons.data(), int(m_formButtons.size()), form);
        showPart(partLine, m_lineButtons.data(), int(m_lineButtons.size()), (code & kLineMask) >> 3);
        showPart(partOctave, m_octaveButtons.data(), int(m_octaveButtons.size()), (code & kOctaveMask) >> 6);
        m_partButtons[partLine]->setEnabled(true);
        m_partButtons[partOctave]->setEnabled(true);
    }
    checkQuickButtons(code);
    m_nameLabel->setText(NoteLib::clefName(static_cast<signed char>(code)));

    // The one-argument signal reports chosen clefs only; the other is emitted for temporary ones
    // too and carries the box's state.
    if (!temporary)
        emit si_clefChanged(code);
    emit si_clefChanged(code, checkBoxState(m_invisibleBox));
}

void widgetClefEdit::showNoClef(bool several)
{
    myToolButton *noClef = m_formButtons[kNoClefButton];
    for (QToolButton *part : m_partButtons)
        part->setIcon(noClef->icon());
    // Checking this button first unchecks the form chosen before; for several clefs its own mark
    // is then removed as well, leaving none.
    noClef->setChecked(true);
    if (several)
        checkOnly(m_partGroups[partForm], -1);
    m_partMenus[partForm]->setRowFocusProxy(noClef, 0);
    m_partButtons[partLine]->setEnabled(false);
    m_partButtons[partOctave]->setEnabled(false);
}

void widgetClefEdit::showPart(Part part, myToolButton *const *buttons, int count, int value)
{
    // A damaged byte may name a line or octave that has no button: none is checked.
    if (value < 0 || value >= count) {
        checkOnly(m_partGroups[part], -1);
        m_partButtons[part]->setIcon(QIcon());
        return;
    }
    myToolButton *button = buttons[value];
    button->setChecked(true);
    m_partButtons[part]->setIcon(button->icon());
    m_partMenus[part]->setRowFocusProxy(button, 0);
}

void widgetClefEdit::checkQuickButtons(int code)
{
    for (QButtonGroup *group : {m_quickGroup, m_moreGroup}) {
        if (QAbstractButton *checked = checkOnly(group, code)) {
            // The bar's focus proxy follows the choice, so focus given to the bar lands on the
            // checked button.
            if (QWidget *bar = checked->parentWidget())
                bar->setFocusProxy(checked);
        }
    }
}

// Part changes build on what is seen: with a temporary clef shown they start from it, and setClef
// then makes the result the chosen clef.
int widgetClefEdit::shownCode() const
{
    return (m_temporaryShown ? m_temporaryCode : m_currentCode).code();
}

// Meant to run inside a slot, since sender() is null otherwise. An absent sender or absent data
// yields 0, which the slots for whole clefs take as nothing to set.
int widgetClefEdit::senderCode() const
{
    if (auto *action = qobject_cast<QAction *>(sender()))
        return action->data().toInt() & 0xFF;
    return sender() ? sender()->property("data").toInt() & 0xFF : 0;
}

void widgetClefEdit::setClefFromButton()
{
    if (const int code = senderCode())
        setClef(code, false);
}

void widgetClefEdit::acceptSelectedClef()
{
    // A nested plain call keeps the same sender(), so the slot can be reused here. The second
    // signal follows even when the code was 0.
    setClefFromButton();
    emit si_clefDoubleClicked();
}

void widgetClefEdit::setClefFormFromButton()
{
    const int chosen = senderCode() & kFormMask;
    const int cur = shownCode();
    // Choosing the same form emits nothing. Otherwise line and octave are kept: 88 with form 2
    // gives 90. From several clefs there is nothing to keep, so the table decides, and a form of 4
    // or higher gives 92.
    if (chosen == (cur & kFormMask))
        return;
    int code;
    if (chosen >= 4)
        code = kNoClef;
    else if (cur == kSeveralClefs)
        code = kFormDefaults[chosen];
    else
        code = (cur & ~kFormMask & 0xFF) | chosen;
    setClef(code, false);
}

void widgetClefEdit::changeBits(int mask, int bits)
{
    const int cur = shownCode();
    if (cur == kNoClef)
        return;
    // Line button 79 on clef 88: 88 keeps 64 and 79 contributes 8, giving 72. Octave button 150
    // turns 88 into 152.
    const int code = (cur & ~mask & 0xFF) | (bits & mask);
    if (code != cur)
        setClef(code, false);
}

void widgetClefEdit::setClefPosFromButton()
{
    changeBits(kLineMask, senderCode());
}

void widgetClefEdit::setClefOctFromButton()
{
    changeBits(kOctaveMask, senderCode());
}

void widgetClefEdit::chkInvisible_stateChanged(int)
{
    // Sends the chosen clef again so that the signal carries the new box state; a temporary
    // display ends with it.
    setClef(m_currentCode.code(), false);
}

void widgetClefEdit::setClefFromAction()
{
    setClefFromButton();
}

void widgetClefEdit::setTemporaryClefFromAction()
{
    if (const int code = senderCode())
        setClef(code, true);
}

void widgetClefEdit::setTemporaryClefFromButton()
{
    setTemporaryClefFromAction();
}

void widgetClefEdit::hideTemporaryClef()
{
    // Restoring goes through setClef and so emits both signals; the test avoids that when nothing
    // temporary is shown.
    if (m_temporaryShown)
        setClef(m_currentCode.code(), false);
}

} // namespace VltHelper
