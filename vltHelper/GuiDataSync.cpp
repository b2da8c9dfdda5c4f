/*
 * Binds controls to variables of the caller, in both directions. An add method passes its control
 * and variable to bind, which stores them in the map of that kind, connects the change signal and
 * shows the variable's value. A change by the user runs a slot, and fromControl stores the value,
 * emits si_guiChanged and calls updateGui, which writes the variables of all maps back with the
 * controls' signals blocked. The maps hold plain pointers to the variables, so a variable must
 * live as long as its control stays bound.
 */
#include "GuiDataSync.h"

#include "ColorButton.h"
#include "QDoubleSpinBoxX.h"
#include "QSliderX.h"
#include "QSpinBoxX.h"
#include "VltToolsGui.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextEdit>

#include <algorithm>

namespace VltHelper {

namespace {

// ---- variable -> control, one overload per kind

void writeControl(QSpinBox *c, int *v) { c->setValue(*v); }
void writeControl(QSpinBox *c, qint16 *v) { c->setValue(*v); }
void writeControl(QDoubleSpinBox *c, double *v) { c->setValue(*v); }
// For the X controls, setValue3, value3 and si_value3Changed belong together; mixing one with the
// plain value would break the round trip.
void writeControl(QDoubleSpinBoxX *c, double *v) { c->setValue3(*v); }
void writeControl(QSpinBoxX *c, int *v) { c->setValue3(*v); }
void writeControl(QSlider *c, int *v) { c->setValue(*v); }
void writeControl(QSliderX *c, int *v) { c->setValue3(*v); }

void writeControl(QComboBox *c, int *v)
{
    // Item data goes before the index. With data 10, 20, 30 the value 20 selects index 1; in a box
    // without data the value 2 is itself the index. readControl uses the same order.
    const int index = c->findData(*v);
    c->setCurrentIndex(index >= 0 ? index : *v);
}

void writeControl(QComboBox *c, bool *v) { c->setCurrentIndex(*v ? 1 : 0); }

void writeControl(QComboBox *c, QString *v)
{
    // In a box that can't be edited, setCurrentText only selects a matching item, so an empty text
    // needs index -1 or the old choice would stay.
    if (c->isEditable() || !v->isEmpty())
        c->setCurrentText(*v);
    else
        c->setCurrentIndex(-1);
}

void writeControl(QListWidget *c, QString *v)
{
    // Of several items with the same text the first is taken. Without a match, both the current
    // item and the selection are cleared.
    const QList<QListWidgetItem *> items = c->findItems(*v, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (!items.isEmpty()) {
        c->setCurrentItem(items.first());
        return;
    }
    c->setCurrentItem(nullptr);
    c->clearSelection();
}

void writeControl(QButtonGroup *c, const GuiDataSync::ButtonGroupBinding &b)
{
    int id = 0;
    // The masked bits are not shifted, so the button ids must be the offset plus the bits in
    // place: offset 100, mask 6 and value 5 give 100 + 4 = 104. Mask 0 takes the whole value.
    if (b.intVar)
        id = b.idOffset + (b.mask ? (*b.intVar & b.mask) : *b.intVar);
    else
        id = *b.boolVar ? 1 : 0;
    setCheckedButton(c, id);
}

void writeControl(QCheckBox *c, const GuiDataSync::CheckBoxBinding &b)
{
    int state = 0;
    if (b.boolVar)
        state = *b.boolVar ? 1 : 0;
    else
        state = b.mask ? ((*b.intVar & b.mask) ? 1 : 0) : *b.intVar;
    setCheckBoxState(c, invertTriState(state, b.invert), b.leaveTristate);
}

void writeControl(ColorButton *c, QColor *v) { c->setColor(*v); }

// The text edits keep cursor and scroll position, and an unchanged text is not set
// again: setting it would also wipe the edit's undo history while the user types.
template <typename Edit>
void setEditTextKeepingPlace(Edit *c, const QString &text, void (Edit::*setText)(const QString &))
{
    // Setting the text resets these three, so they are read first. Only the cursor position is
    // kept, not a selection.
    const int cursor = c->textCursor().position();
    const int h = c->horizontalScrollBar()->value();
    const int v = c->verticalScrollBar()->value();
    (c->*setText)(text);
    QTextCursor tc = c->textCursor();
    // characterCount includes the closing paragraph mark, so the last valid position is one less:
    // a text of 3 characters counts 4, and an old cursor at 10 goes to 3.
    tc.setPosition(std::clamp(cursor, 0, std::max(0, c->document()->characterCount() - 1)));
    c->setTextCursor(tc);
    // The scroll values come after the cursor, because setTextCursor may scroll to make it
    // visible.
    c->horizontalScrollBar()->setValue(h);
    c->verticalScrollBar()->setValue(v);
}

void writeControl(QTextEdit *c, QString *v)
{
    // Compares the HTML form, which is also what readControl stores.
    if (c->toHtml() != *v)
        setEditTextKeepingPlace(c, *v, &QTextEdit::setText);
}

void writeControl(QPlainTextEdit *c, QString *v)
{
    if (c->toPlainText() != *v)
        setEditTextKeepingPlace(c, *v, &QPlainTextEdit::setPlainText);
}

void writeControl(QLineEdit *c, QString *v)
{
    if (c->text() == *v)
        return;
    // setText puts the cursor at the end, which would disturb typing in the middle of the text. If
    // the old position lies past a shorter text, the cursor stays at the end.
    const int cursor = c->cursorPosition();
    c->setText(*v);
    c->setCursorPosition(cursor);
}

// ---- control -> variable; false: nothing changed, nothing to report

bool readControl(QSpinBox *c, int *v) { return *v = c->value(), true; }
// The box's range must fit -32768 to 32767, since the cast would turn 40000 into -25536.
bool readControl(QSpinBox *c, qint16 *v) { return *v = qint16(c->value()), true; }
bool readControl(QDoubleSpinBox *c, double *v) { return *v = c->value(), true; }
bool readControl(QDoubleSpinBoxX *c, double *v) { return *v = c->value3(), true; }
bool readControl(QSpinBoxX *c, int *v) { return *v = c->value3(), true; }
bool readControl(QSlider *c, int *v) { return *v = c->value(), true; }
bool readControl(QSliderX *c, int *v) { return *v = c->value3(), true; }

bool readControl(QComboBox *c, int *v)
{
    const QVariant data = c->currentData();
    *v = data.isValid() ? data.toInt() : c->currentIndex();
    return true;
}

// No selection (-1) gives false, like the first entry.
bool readControl(QComboBox *c, bool *v) { return *v = c->currentIndex() > 0, true; }
bool readControl(QComboBox *c, QString *v) { return *v = c->currentText(), true; }

bool readControl(QListWidget *c, QString *v)
{
    *v = c->currentItem() ? c->currentItem()->text() : QString();
    return true;
}

// A click on the button that is checked already changes nothing.
bool readControl(QButtonGroup *c, const GuiDataSync::ButtonGroupBinding &b)
{
    const int id = c->checkedId();
    if (b.intVar) {
        // Mask -1 has all bits set, so without a mask the whole variable is compared and replaced.
        // With offset 100, mask 6 and value 5, a click on id 102 keeps bit 0 and stores 1 | 2 = 3.
        const int m = b.mask ? b.mask : -1;
        if (b.idOffset + (*b.intVar & m) == id)
            return false;
        *b.intVar = (*b.intVar & ~m) | (m & (id - b.idOffset));
        return true;
    }
    // Ids above 0 mean true, but writeControl checks only id 1 or 0, so the two buttons need these
    // ids.
    if ((id > 0) == *b.boolVar)
        return false;
    *b.boolVar = id > 0;
    return true;
}

bool readControl(QCheckBox *c, const GuiDataSync::CheckBoxBinding &b)
{
    // The inversion from writeControl is applied again, so that the variable keeps its own sense;
    // the two directions must stay alike.
    const int state = invertTriState(checkBoxState(c), b.invert);
    if (b.boolVar)
        *b.boolVar = state != 0;
    else if (!b.mask)
        *b.intVar = state;
    else if (state != 0)
        *b.intVar |= b.mask;
    else
        *b.intVar &= ~b.mask;
    return true;
}

bool readControl(ColorButton *c, QColor *v) { return *v = c->color(), true; }
bool readControl(QTextEdit *c, QString *v) { return *v = c->toHtml(), true; }
bool readControl(QPlainTextEdit *c, QString *v) { return *v = c->toPlainText(), true; }
bool readControl(QLineEdit *c, QString *v) { return *v = c->text(), true; }

// Plain variables are bound as pointers and choose this more specialised overload. The two binding
// structs go to the one below, where one set pointer is enough.
template <typename T>
bool hasVariable(T *var)
{
    return var != nullptr;
}

template <typename Binding>
bool hasVariable(const Binding &b)
{
    return b.intVar || b.boolVar;
}

} // namespace

GuiDataSync::GuiDataSync(QObject *parent) : QObject(parent) {}

template <typename Control, typename Binding, typename Signal, typename Slot>
void GuiDataSync::bind(Map<Binding> &map, Control *control, const Binding &binding, Signal signal, Slot slot)
{
    // A null control or variable is passed over silently, so the read and write functions can use
    // their pointers unchecked.
    if (!control || !hasVariable(binding))
        return;
    map.insert(control, binding);
    // Binding a control again in the same map replaces its variable, while the unique connection
    // keeps the slot from running twice per change.
    connect(control, signal, this, slot, Qt::UniqueConnection);
    connect(control, &QObject::destroyed, this, &GuiDataSync::on_controlDestroyed, Qt::UniqueConnection);
    // The first write must not come back through the slot as a user's change. The earlier blocking
    // state is restored, in case the caller had blocked the control.
    const bool wasBlocked = control->blockSignals(true);
    writeControl(control, binding);
    control->blockSignals(wasBlocked);
}

template <typename Control, typename Binding>
void GuiDataSync::fromControl(Map<Binding> &map)
{
    // sender() is set only while a signal runs the slot; a direct call gets null and does nothing.
    auto *control = qobject_cast<Control *>(sender());
    if (!control)
        return;
    const auto it = map.constFind(control);
    if (it == map.constEnd())
        return;
    // False ends here with neither a report nor a refresh, as for a click on the radio button
    // already checked.
    if (!readControl(control, it.value()))
        return;
    // The report goes out before the refresh, so a directly connected owner can adjust other
    // variables and updateGui shows them at once.
    emit si_guiChanged(control);
    updateGui();
}

template <typename Control, typename Binding>
void GuiDataSync::toControls(const Map<Binding> &map)
{
    // A copy: an owner's slot may bind or drop controls while we write.
    const Map<Binding> bindings = map;
    for (auto it = bindings.cbegin(); it != bindings.cend(); ++it) {
        auto *control = qobject_cast<Control *>(it.key());
        if (!control)
            continue;
        // Unblocked, each write that changes a value would enter fromControl and start another
        // updateGui from within this one.
        const bool wasBlocked = control->blockSignals(true);
        writeControl(control, it.value());
        control->blockSignals(wasBlocked);
    }
}

void GuiDataSync::addSpinBox(QSpinBox *box, int *var)
{
    bind(m_spinBoxes, box, var, qOverload<int>(&QSpinBox::valueChanged), &GuiDataSync::on_spinBox_valueChanged);
}

// The same signal as addSpinBox, but with its own map and slot, because the variable's type
// decides which readControl runs.
void GuiDataSync::addSpinBoxShort(QSpinBox *box, qint16 *var)
{
    bind(m_spinBoxesShort, box, var, qOverload<int>(&QSpinBox::valueChanged),
         &GuiDataSync::on_spinBox_valueChanged_short);
}

void GuiDataSync::addDoubleSpinBox(QDoubleSpinBox *box, double *var)
{
    bind(m_doubleSpinBoxes, box, var, qOverload<double>(&QDoubleSpinBox::valueChanged),
         &GuiDataSync::on_doubleSpinBox_valueChanged);
}

void GuiDataSync::addDoubleSpinBoxX(QDoubleSpinBoxX *box, double *var)
{
    bind(m_doubleSpinBoxesX, box, var, &QDoubleSpinBoxX::si_value3Changed,
         &GuiDataSync::on_doubleSpinBoxX_value3Changed);
}

void GuiDataSync::addSpinBoxX(QSpinBoxX *box, int *var)
{
    bind(m_spinBoxesX, box, var, &QSpinBoxX::si_value3Changed, &GuiDataSync::on_spinBoxX_value3Changed);
}

void GuiDataSync::addSlider(QSlider *slider, int *var)
{
    bind(m_sliders, slider, var, &QSlider::valueChanged, &GuiDataSync::on_slider_valueChanged);
}

void GuiDataSync::addSliderX(QSliderX *slider, int *var)
{
    bind(m_slidersX, slider, var, &QSliderX::si_value3Changed, &GuiDataSync::on_sliderX_value3Changed);
}

void GuiDataSync::addComboBox(QComboBox *box, int *var)
{
    bind(m_comboBoxes, box, var, qOverload<int>(&QComboBox::currentIndexChanged),
         &GuiDataSync::on_comboBox_currentIndexChanged);
}

void GuiDataSync::addComboBoxBool(QComboBox *box, bool *var)
{
    bind(m_comboBoxesBool, box, var, qOverload<int>(&QComboBox::currentIndexChanged),
         &GuiDataSync::on_comboBox_currentIndexChanged_bool);
}

void GuiDataSync::addComboBoxText(QComboBox *box, QString *var)
{
    bind(m_comboBoxesText, box, var, &QComboBox::currentTextChanged, &GuiDataSync::on_comboBox_currentTextChanged);
}

void GuiDataSync::addListBox(QListWidget *list, QString *var)
{
    bind(m_listBoxes, list, var, &QListWidget::currentTextChanged, &GuiDataSync::on_listBox_currentTextChanged);
}

void GuiDataSync::addButtonGroup(QButtonGroup *group, int *var, int idOffset, int mask)
{
    ButtonGroupBinding b;
    b.intVar = var;
    b.idOffset = idOffset;
    b.mask = mask;
    // idClicked comes only from the user's clicks, not from buttons checked by code.
    bind(m_buttonGroups, group, b, &QButtonGroup::idClicked, &GuiDataSync::on_buttonGroup_buttonClicked);
}

// Shares the map with addButtonGroup, so a group has one binding and the later call wins.
void GuiDataSync::addButtonGroupBool(QButtonGroup *group, bool *var)
{
    ButtonGroupBinding b;
    b.boolVar = var;
    bind(m_buttonGroups, group, b, &QButtonGroup::idClicked, &GuiDataSync::on_buttonGroup_buttonClicked);
}

// Shares its map and slot with addCheckBoxInt; which pointer is set tells writeControl and
// readControl the kind.
void GuiDataSync::addCheckBox(QCheckBox *box, bool *var, bool invert)
{
    CheckBoxBinding b;
    b.boolVar = var;
    b.invert = invert;
    bind(m_checkBoxes, box, b, &QCheckBox::stateChanged, &GuiDataSync::on_checkBox_stateChanged);
}

// With a mask the box stands for those bits: mask 4 shows the value 6 as checked, and unchecking
// leaves 2. Mask 0 makes the whole int the state.
void GuiDataSync::addCheckBoxInt(QCheckBox *box, int *var, int mask, bool invert)
{
    CheckBoxBinding b;
    b.intVar = var;
    b.mask = mask;
    b.invert = invert;
    bind(m_checkBoxes, box, b, &QCheckBox::stateChanged, &GuiDataSync::on_checkBox_stateChanged);
}

void GuiDataSync::addColorButton(ColorButton *button, QColor *var)
{
    bind(m_colorButtons, button, var, &ColorButton::colorChanged, &GuiDataSync::on_colorButton_colorChanged);
}

void GuiDataSync::addTextEdit(QTextEdit *edit, QString *var)
{
    bind(m_textEdits, edit, var, &QTextEdit::textChanged, &GuiDataSync::on_textEdit_textChanged);
}

void GuiDataSync::addPlainTextEdit(QPlainTextEdit *edit, QString *var)
{
    bind(m_plainTextEdits, edit, var, &QPlainTextEdit::textChanged, &GuiDataSync::on_plainTextEdit_textChanged);
}

void GuiDataSync::addLineEdit(QLineEdit *edit, QString *var)
{
    bind(m_lineEdits, edit, var, &QLineEdit::textChanged, &GuiDataSync::on_lineEdit_textChanged);
}

// Nothing watches the variables, so code that changes them must call this to show the new values.
// si_updateGui comes last, when the controls are up to date.
void GuiDataSync::updateGui()
{
    toControls<QSpinBox>(m_spinBoxes);
    toControls<QSpinBox>(m_spinBoxesShort);
    toControls<QDoubleSpinBox>(m_doubleSpinBoxes);
    toControls<QDoubleSpinBoxX>(m_doubleSpinBoxesX);
    toControls<QSpinBoxX>(m_spinBoxesX);
    toControls<QSlider>(m_sliders);
    toControls<QSliderX>(m_slidersX);
    toControls<QComboBox>(m_comboBoxes);
    toControls<QComboBox>(m_comboBoxesBool);
    toControls<QComboBox>(m_comboBoxesText);
    toControls<QListWidget>(m_listBoxes);
    toControls<QButtonGroup>(m_buttonGroups);
    toControls<QCheckBox>(m_checkBoxes);
    toControls<ColorButton>(m_colorButtons);
    toControls<QTextEdit>(m_textEdits);
    toControls<QPlainTextEdit>(m_plainTextEdits);
    toControls<QLineEdit>(m_lineEdits);
    emit si_updateGui();
}

// Only reports: no variable is read and no control refreshed.
void GuiDataSync::emitGuiChanged(QObject *item)
{
    emit si_guiChanged(item);
}

// The slots ignore the signal's value, since fromControl asks the control itself. Each one names
// the control type and map that its add method used; another map would not find the sender.
void GuiDataSync::on_spinBox_valueChanged(int) { fromControl<QSpinBox>(m_spinBoxes); }
void GuiDataSync::on_spinBox_valueChanged_short(int) { fromControl<QSpinBox>(m_spinBoxesShort); }
void GuiDataSync::on_doubleSpinBox_valueChanged(double) { fromControl<QDoubleSpinBox>(m_doubleSpinBoxes); }
void GuiDataSync::on_doubleSpinBoxX_value3Changed(double) { fromControl<QDoubleSpinBoxX>(m_doubleSpinBoxesX); }
void GuiDataSync::on_spinBoxX_value3Changed(int) { fromControl<QSpinBoxX>(m_spinBoxesX); }
void GuiDataSync::on_slider_valueChanged(int) { fromControl<QSlider>(m_sliders); }
void GuiDataSync::on_sliderX_value3Changed(int) { fromControl<QSliderX>(m_slidersX); }
void GuiDataSync::on_comboBox_currentIndexChanged(int) { fromControl<QComboBox>(m_comboBoxes); }
void GuiDataSync::on_comboBox_currentIndexChanged_bool(int) { fromControl<QComboBox>(m_comboBoxesBool); }
void GuiDataSync::on_comboBox_currentTextChanged(const QString &) { fromControl<QComboBox>(m_comboBoxesText); }
void GuiDataSync::on_listBox_currentTextChanged(const QString &) { fromControl<QListWidget>(m_listBoxes); }
void GuiDataSync::on_buttonGroup_buttonClicked(int) { fromControl<QButtonGroup>(m_buttonGroups); }
void GuiDataSync::on_checkBox_stateChanged(int) { fromControl<QCheckBox>(m_checkBoxes); }
void GuiDataSync::on_colorButton_colorChanged(QColor) { fromControl<ColorButton>(m_colorButtons); }
void GuiDataSync::on_textEdit_textChanged() { fromControl<QTextEdit>(m_textEdits); }
void GuiDataSync::on_plainTextEdit_textChanged() { fromControl<QPlainTextEdit>(m_plainTextEdits); }
void GuiDataSync::on_lineEdit_textChanged(const QString &) { fromControl<QLineEdit>(m_lineEdits); }

// By the time destroyed is emitted the object is no longer its derived class, so a cast could not
// tell its kind, and the address is removed from every map instead. Removing a missing key does
// nothing. An entry left behind would make toControls use a dead pointer.
void GuiDataSync::on_controlDestroyed(QObject *control)
{
    m_spinBoxes.remove(control);
    m_spinBoxesShort.remove(control);
    m_doubleSpinBoxes.remove(control);
    m_doubleSpinBoxesX.remove(control);
    m_spinBoxesX.remove(control);
    m_sliders.remove(control);
    m_slidersX.remove(control);
    m_comboBoxes.remove(control);
    m_comboBoxesBool.remove(control);
    m_comboBoxesText.remove(control);
    m_listBoxes.remove(control);
    m_buttonGroups.remove(control);
    m_checkBoxes.remove(control);
    m_colorButtons.remove(control);
    m_textEdits.remove(control);
    m_plainTextEdits.remove(control);
    m_lineEdits.remove(control);
}

} // namespace VltHelper
