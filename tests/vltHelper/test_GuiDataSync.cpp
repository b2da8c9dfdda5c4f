// The data binding with real controls and user input, and the spin boxes with
// mixed state and display scale.
#include "vltHelper/ColorButton.h"
#include "vltHelper/GuiDataSync.h"
#include "vltHelper/QDoubleSpinBoxX.h"
#include "vltHelper/QSliderX.h"
#include "vltHelper/QSpinBoxX.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QSignalSpy>
#include <QSlider>
#include <QSpinBox>
#include <QTest>
#include <QTextEdit>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <ostream>

using namespace VltHelper;

namespace {

// Records the order of the binding's signals and what a second control showed
// when si_updateGui came.
struct SyncWatch
{
    QStringList events;
    // Stays -1 until si_updateGui comes. A QSpinBox with its default range of 0 to 99 can't show
    // -1, so the two can't be confused.
    int spinShownAtUpdate = -1;

    // The lambdas hold this and spin, and the connections have no context object that would end
    // them early. The watch must therefore keep its address and outlive the last signal of sync.
    SyncWatch(GuiDataSync &sync, QSpinBox *spin)
    {
        QObject::connect(&sync, &GuiDataSync::si_guiChanged, [this](QObject *item) {
            events << "changed:" + item->objectName();
        });
        QObject::connect(&sync, &GuiDataSync::si_updateGui, [this, spin] {
            events << "update";
            spinShownAtUpdate = spin->value();
        });
    }
};

TEST(GuiDataSync, LineEditInputSetsTheVariableThenEveryControlIsRewritten)
{
    QString name = "Hallo";
    int length = 0;
    QWidget form;
    auto *edit = new QLineEdit(&form);
    edit->setObjectName("edName");
    auto *spin = new QSpinBox(&form);
    spin->setObjectName("spLength");
    GuiDataSync sync;
    sync.addLineEdit(edit, &name);
    sync.addSpinBox(spin, &length);
    EXPECT_EQ(edit->text(), "Hallo");
    // Connected before the owner's lambda below. Qt calls slots in the order of connection, so the
    // event is recorded before the owner changes the variables.
    SyncWatch watch(sync, spin);
    // The owner derives a second field and normalises the first one.
    QObject::connect(&sync, &GuiDataSync::si_guiChanged, [&](QObject *) {
        // The typed letter makes "Hallo" six characters long, so length becomes 6, and then the
        // name is put in capitals. Both changes must reach the controls through the refresh that
        // follows si_guiChanged.
        length = name.length();
        name = name.toUpper();
    });

    edit->setCursorPosition(2);
    QTest::keyClick(edit, Qt::Key_X);
    EXPECT_EQ(watch.events, QStringList({"changed:edName", "update"}));
    EXPECT_EQ(name, "HAXLLO");
    EXPECT_EQ(edit->text(), "HAXLLO");
    // The key moves the cursor from 2 to 3. QLineEdit::setText would put it at the end, at 6, so
    // the rewrite has to restore the position.
    EXPECT_EQ(edit->cursorPosition(), 3) << "the cursor stays where the user left it";
    EXPECT_EQ(watch.spinShownAtUpdate, 6) << "all controls rewritten before si_updateGui";
}

TEST(GuiDataSync, TypingKeepsTheLineEditsUndo)
{
    QString text;
    QLineEdit edit;
    GuiDataSync sync;
    sync.addLineEdit(&edit, &text);
    QTest::keyClicks(&edit, "abc");
    EXPECT_EQ(text, "abc");
    // QLineEdit::setText clears the undo history. This check fails if the refresh after each key
    // writes the unchanged text back that way.
    EXPECT_TRUE(edit.isUndoAvailable());
    // QLineEdit joins typed characters into one undo step, so a single undo takes back all of
    // "abc", and the variable follows.
    QTest::keyClick(&edit, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(text, "");
}

// An exclusive button group with one radio button for each id. The buttons belong to parent and
// are deleted with it; the vector and the group only refer to them.
struct RadioGroup
{
    QWidget parent;
    QButtonGroup group;
    std::vector<QRadioButton *> buttons;

    // Shown, so that clicks land on the buttons as a user's would.
    explicit RadioGroup(std::initializer_list<int> ids)
    {
        auto *layout = new QVBoxLayout(&parent);
        for (int id : ids) {
            auto *b = new QRadioButton(QString::number(id), &parent);
            layout->addWidget(b);
            // The id is given explicitly because the binding turns ids into values. Without it
            // QButtonGroup would assign negative ids of its own.
            group.addButton(b, id);
            buttons.push_back(b);
        }
        parent.show();
    }
    // Gives null for an id that was not passed to the constructor.
    QAbstractButton *button(int id) { return group.button(id); }
};

TEST(GuiDataSync, ClickOnTheCheckedButtonEmitsNothing)
{
    int mode = 2;
    RadioGroup radios({0, 1, 2});
    GuiDataSync sync;
    sync.addButtonGroup(&radios.group, &mode);
    EXPECT_TRUE(radios.button(2)->isChecked());
    QSignalSpy changed(&sync, &GuiDataSync::si_guiChanged);
    QSignalSpy updated(&sync, &GuiDataSync::si_updateGui);
    // The checked button of an exclusive group stays checked when clicked, so the value remains 2
    // and there is nothing to report.
    QTest::mouseClick(radios.button(2), Qt::LeftButton);
    EXPECT_EQ(changed.count(), 0);
    EXPECT_EQ(updated.count(), 0);
    QTest::mouseClick(radios.button(0), Qt::LeftButton);
    EXPECT_EQ(mode, 0);
    ASSERT_EQ(changed.count(), 1);
    // The signal carries the group that was bound, not the button that was clicked.
    EXPECT_EQ(changed.at(0).at(0).value<QObject *>(), &radios.group);
    EXPECT_EQ(updated.count(), 1);
}

TEST(GuiDataSync, TwoGroupsOnOneIntChangeOnlyTheirOwnBits)
{
    int flags = 0x02 | 0x04 | 0x100; // low group 2, high group 4, a bit of neither
    // The ids are the bits in place, not counted from zero: the high group uses 0, 4, 8 and 12,
    // which are the values possible under the mask 0x0C.
    RadioGroup low({0, 1, 2, 3}), high({0, 4, 8, 12});
    GuiDataSync sync;
    sync.addButtonGroup(&low.group, &flags, 0, 0x03);
    sync.addButtonGroup(&high.group, &flags, 0, 0x0C);
    EXPECT_TRUE(low.button(2)->isChecked());
    EXPECT_TRUE(high.button(4)->isChecked());

    QTest::mouseClick(low.button(1), Qt::LeftButton);
    // flags starts as 0x106. Clearing the bits of 0x03 leaves 0x104, and id 1 makes it 0x105. The
    // 4 of the other group and the 0x100 outside both masks must survive.
    EXPECT_EQ(flags, 0x01 | 0x04 | 0x100);
    QTest::mouseClick(high.button(12), Qt::LeftButton);
    // From 0x105, clearing 0x0C gives 0x101, and id 12 makes it 0x10D.
    EXPECT_EQ(flags, 0x01 | 0x0C | 0x100);
    // The refresh after the click in the high group rewrites the low group too: 0x10D & 0x03 is 1,
    // so its button 1 stays checked.
    EXPECT_TRUE(low.button(1)->isChecked());

    // A value the group has no button for unchecks it, the group stays exclusive.
    flags = 0x03;
    RadioGroup offset({10, 11});
    int choice = -11; // idOffset 10: -11 + 10 is -1, no button
    sync.addButtonGroup(&offset.group, &choice, 10);
    // QButtonGroup::checkedId gives -1 when no button is checked.
    EXPECT_EQ(offset.group.checkedId(), -1);
    // If the group were left non-exclusive, later clicks could check several buttons at once.
    EXPECT_TRUE(offset.group.exclusive());
    QTest::mouseClick(offset.button(11), Qt::LeftButton);
    // The way back subtracts the offset: id 11 less 10 is 1.
    EXPECT_EQ(choice, 1);
}

TEST(GuiDataSync, ButtonGroupOnABool)
{
    bool on = true;
    RadioGroup radios({0, 1});
    GuiDataSync sync;
    // The ids 0 and 1 stand for false and true, so the group needs buttons with exactly these ids.
    sync.addButtonGroupBool(&radios.group, &on);
    EXPECT_TRUE(radios.button(1)->isChecked());
    QTest::mouseClick(radios.button(0), Qt::LeftButton);
    EXPECT_FALSE(on);
}

TEST(GuiDataSync, TriStateCheckBoxOnAnInt)
{
    int state = -1;
    QCheckBox box("gemischt");
    box.show();
    GuiDataSync sync;
    // -1 is the mixed state. The box was made with two states, so the binding itself has to switch
    // tri-state on to show it.
    sync.addCheckBoxInt(&box, &state);
    EXPECT_TRUE(box.isTristate());
    EXPECT_EQ(box.checkState(), Qt::PartiallyChecked);
    // In tri-state mode a click goes from partially checked to checked, which stores 1.
    QTest::mouseClick(&box, Qt::LeftButton);
    EXPECT_EQ(state, 1);
    EXPECT_EQ(box.checkState(), Qt::Checked);
    // In tri-state mode a click on an empty box leads to partially checked. Leaving the mode means
    // the user can get out of the mixed state but not back into it.
    EXPECT_FALSE(box.isTristate()) << "the refresh leaves tri-state mode";
    QTest::mouseClick(&box, Qt::LeftButton);
    EXPECT_EQ(state, 0);
}

TEST(GuiDataSync, CheckBoxesOnMaskBitsAndInverted)
{
    int bits = 0x10;
    bool hidden = true;
    QWidget form;
    auto *layout = new QVBoxLayout(&form);
    // Created without a parent; addWidget hands the boxes to form, which deletes them. sync is
    // declared after form and so is destroyed before the boxes.
    QCheckBox &bitBox = *new QCheckBox("Bit 2");
    QCheckBox &invertedBox = *new QCheckBox("sichtbar");
    layout->addWidget(&bitBox);
    layout->addWidget(&invertedBox);
    form.show();
    GuiDataSync sync;
    // With a mask the box stands for these bits only. 0x10 lacks 0x04, so it starts unchecked; the
    // clicks give 0x14 and then 0x10 again, and the bit 0x10 is never touched.
    sync.addCheckBoxInt(&bitBox, &bits, 0x04);
    // The last argument inverts the box: hidden being true shows it unchecked, and checking it
    // makes hidden false.
    sync.addCheckBox(&invertedBox, &hidden, true);
    EXPECT_FALSE(bitBox.isChecked());
    EXPECT_FALSE(invertedBox.isChecked());
    QTest::mouseClick(&bitBox, Qt::LeftButton);
    EXPECT_EQ(bits, 0x14);
    QTest::mouseClick(&bitBox, Qt::LeftButton);
    EXPECT_EQ(bits, 0x10);
    QTest::mouseClick(&invertedBox, Qt::LeftButton);
    EXPECT_FALSE(hidden);
}

TEST(GuiDataSync, ComboByIndexPrefersItemData)
{
    int value = 20;
    QComboBox box;
    box.addItem("zehn", 10);
    box.addItem("zwanzig", 20);
    box.addItem("dreißig", 30);
    GuiDataSync sync;
    sync.addComboBox(&box, &value);
    // 20 is far past the last index, so entry 1 can only have been found by its item data.
    EXPECT_EQ(box.currentIndex(), 1);
    value = 1; // no item carries 1: taken as index
    sync.updateGui();
    EXPECT_EQ(box.currentIndex(), 1);
    value = 30;
    sync.updateGui();
    EXPECT_EQ(box.currentIndex(), 2);
    box.setCurrentIndex(0); // as a choice of the user
    // The data of the chosen entry is stored, not its index 0.
    EXPECT_EQ(value, 10);

    int index = 0;
    QComboBox plain;
    plain.addItems({"a", "b", "c"});
    // These entries carry no data, so the index itself is read and written.
    sync.addComboBox(&plain, &index);
    plain.setCurrentIndex(2);
    EXPECT_EQ(index, 2);
}

// Runs in three stages: binding fills each control from its variable, a change in each control
// reaches the variable, and values that no entry matches clear the selection.
TEST(GuiDataSync, EveryOtherKindBothWays)
{
    int spinX = 5, slider = 3, sliderX = 7;
    qint16 shortValue = -300;
    double dbl = 1.5;
    bool comboBool = true;
    QString comboText = "b", listText = "zwei", html = "<b>fett</b>", plain = "Zeile";
    QColor colour(10, 20, 30);

    QSpinBoxX spinBoxX;
    QSpinBox shortBox;
    // A QSpinBox starts with the range 0 to 99, which would clamp -300 to 0.
    shortBox.setRange(-1000, 1000);
    QDoubleSpinBox doubleBox;
    QSlider plainSlider;
    QSliderX sliderXBox;
    QComboBox boolCombo, textCombo;
    // The order matters for the bool binding: entry 0 means false and entry 1 means true.
    boolCombo.addItems({"nein", "ja"});
    textCombo.addItems({"a", "b"});
    QListWidget list;
    list.addItems({"eins", "zwei"});
    QTextEdit textEdit;
    QPlainTextEdit plainEdit;
    ColorButton colourButton;

    // Declared after the controls and variables, so it is destroyed before them.
    GuiDataSync sync;
    sync.addSpinBoxX(&spinBoxX, &spinX);
    sync.addSpinBoxShort(&shortBox, &shortValue);
    sync.addDoubleSpinBox(&doubleBox, &dbl);
    sync.addSlider(&plainSlider, &slider);
    sync.addSliderX(&sliderXBox, &sliderX);
    sync.addComboBoxBool(&boolCombo, &comboBool);
    sync.addComboBoxText(&textCombo, &comboText);
    sync.addListBox(&list, &listText);
    sync.addTextEdit(&textEdit, &html);
    sync.addPlainTextEdit(&plainEdit, &plain);
    sync.addColorButton(&colourButton, &colour);

    EXPECT_EQ(spinBoxX.value(), 5);
    EXPECT_EQ(shortBox.value(), -300);
    EXPECT_EQ(doubleBox.value(), 1.5);
    EXPECT_EQ(plainSlider.value(), 3);
    EXPECT_EQ(sliderXBox.value(), 7);
    EXPECT_EQ(boolCombo.currentIndex(), 1);
    EXPECT_EQ(textCombo.currentText(), "b");
    EXPECT_EQ(list.currentItem()->text(), "zwei");
    EXPECT_EQ(textEdit.toPlainText(), "fett");
    EXPECT_EQ(plainEdit.toPlainText(), "Zeile");
    EXPECT_EQ(colourButton.color(), colour);

    QSignalSpy changed(&sync, &GuiDataSync::si_guiChanged);
    // The setters stand in for the user here: they make the controls emit their change signals,
    // which is what the binding listens to.
    spinBoxX.setValue(9);
    shortBox.setValue(-301);
    doubleBox.setValue(2.5);
    plainSlider.setValue(4);
    sliderXBox.setValue(8);
    boolCombo.setCurrentIndex(0);
    textCombo.setCurrentIndex(0);
    list.setCurrentRow(0);
    QTest::keyClicks(&plainEdit, "!");
    colourButton.setColor(Qt::red);
    textEdit.setHtml("<i>kursiv</i>");
    EXPECT_EQ(spinX, 9);
    EXPECT_EQ(shortValue, -301);
    EXPECT_EQ(dbl, 2.5);
    EXPECT_EQ(slider, 4);
    EXPECT_EQ(sliderX, 8);
    EXPECT_FALSE(comboBool);
    EXPECT_EQ(comboText, "a");
    EXPECT_EQ(listText, "eins");
    // The refresh left the text cursor at the start, so the typed character lands in front of the
    // text.
    EXPECT_EQ(plain, "!Zeile");
    EXPECT_EQ(colour, QColor(Qt::red));
    // QTextEdit gives its text back as a whole HTML document, not as the fragment that was set, so
    // only the word is looked for.
    EXPECT_TRUE(html.contains("kursiv"));
    // Eleven controls were changed. It is a lower limit because one change to a control may send
    // its signal more than once.
    EXPECT_GE(changed.count(), 11);

    // Values that no item shows: nothing selected.
    listText = "drei";
    comboText = "";
    // The binding can't notice an assignment to a plain variable, so the owner has to call
    // updateGui after changing one.
    sync.updateGui();
    EXPECT_EQ(list.currentItem(), nullptr);
    // QListWidget keeps the current item and the selection apart, so both have to be cleared.
    EXPECT_TRUE(list.selectedItems().isEmpty());
    EXPECT_EQ(textCombo.currentIndex(), -1);
}

TEST(GuiDataSync, ADeletedControlLeavesTheBinding)
{
    QString text = "x";
    int number = 4;
    auto *edit = new QLineEdit;
    QSpinBox spin;
    GuiDataSync sync;
    sync.addLineEdit(edit, &text);
    sync.addSpinBox(&spin, &number);
    // sync still holds the binding to this control. It must drop it now, or the updateGui below
    // would write to a deleted object.
    delete edit;
    number = 6;
    sync.updateGui();
    EXPECT_EQ(spin.value(), 6);
    spin.setValue(8);
    // The remaining binding still has to work in both directions, from the variable in updateGui
    // and back to it here.
    EXPECT_EQ(number, 8);
}

TEST(GuiDataSync, OwnerChangesReportedByHand)
{
    GuiDataSync sync;
    QSignalSpy changed(&sync, &GuiDataSync::si_guiChanged);
    QObject item;
    // The item was never bound: the call passes on whatever object it gets as the argument of
    // si_guiChanged.
    sync.emitGuiChanged(&item);
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed.at(0).at(0).value<QObject *>(), &item);
}

// ---- QDoubleSpinBoxX

// The export dialog's length box: hundredths of a millimetre shown in millimetres.
struct LengthBox
{
    // The factor 0.01 leads from the stored to the shown value: 21000 is shown as 210.00, and a
    // typed 297 is stored as 29700.
    QDoubleSpinBoxX box{nullptr, 0.01};
    LengthBox()
    {
        // Fixes the decimal point, so the expected texts don't depend on the locale of the
        // machine.
        box.setLocale(QLocale::c());
        // The range is in stored units, so 1 to 99999 is shown as 0.01 to 999.99. It must come
        // before setValue, because the default maximum of 99.99 would clamp 21000.
        box.setRange(1, 99999);
        box.setSuffix(" mm");
        box.setValue(21000);
    }
    // The first key replaces the selected number, and Enter commits the input. If the input can't
    // be accepted, the box goes back to an earlier value, so the result may differ from the text.
    // It is in stored units.
    double typeAndEnter(const QString &text)
    {
        box.selectAll();
        QTest::keyClicks(&box, text);
        QTest::keyClick(&box, Qt::Key_Return);
        return box.value();
    }
};

TEST(QDoubleSpinBoxX, ScaleShowsMillimetresAndStoresHundredths)
{
    LengthBox l;
    EXPECT_EQ(l.box.text(), "210.00 mm");
    EXPECT_EQ(l.box.value(), 21000.0);
    EXPECT_EQ(l.typeAndEnter("297"), 29700.0);
    EXPECT_EQ(l.box.text(), "297.00 mm");
    // The step of 1 counts in millimetres, so the stored value grows by 100, from 29700 to 29800.
    QTest::keyClick(&l.box, Qt::Key_Up);
    EXPECT_EQ(l.box.value(), 29800.0) << "a step is one shown unit";
}

struct TypedCase
{
    const char *name;
    const char *typed;
    double stored; // the value after Enter, from 21000
};

// gtest finds this function by the argument's type and uses it in its messages; without it a
// failing case would be shown as raw bytes.
void PrintTo(const TypedCase &c, std::ostream *os)
{
    *os << c.name;
}

class QDoubleSpinBoxXTyped : public ::testing::TestWithParam<TypedCase>
{
};

// Typed numbers are checked against the range as shown, 0.01 .. 999.99 mm.
TEST_P(QDoubleSpinBoxXTyped, ValidatesInShownUnits)
{
    // Each case gets a new box, so 21000 as the result means the input changed nothing.
    LengthBox l;
    EXPECT_EQ(l.typeAndEnter(GetParam().typed), GetParam().stored);
}

// "2000" is taken as far as "200", since the last zero would exceed 999.99, and Enter stores
// 20000. "1.234" ends as 1.23 and is stored as 123. "0" may be typed, but Enter doesn't accept it.
// The lambda at the end supplies the test names, which gtest needs to be unique and made of
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(QDoubleSpinBoxX, QDoubleSpinBoxXTyped,
                         ::testing::Values(TypedCase{"Half", "0.5", 50.0}, TypedCase{"Smallest", "0.01", 1.0},
                                           TypedCase{"Largest", "999.99", 99999.0},
                                           // refused at the key that leaves the range: "200" stays
                                           TypedCase{"TooLargeIsNotClamped", "2000", 20000.0},
                                           TypedCase{"ZeroIsRefused", "0", 21000.0},
                                           TypedCase{"ThreeDecimals", "1.234", 123.0},
                                           TypedCase{"Letters", "abc", 21000.0}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(QDoubleSpinBoxX, ValidateStatesInShownUnits)
{
    LengthBox l;
    // validate takes the text and the position by reference and may change them, so the lambda
    // works on its own copy and a local position.
    auto state = [&](QString text) {
        int pos = 0;
        return l.box.validate(text, pos);
    };
    EXPECT_EQ(state("0.5 mm"), QValidator::Acceptable);
    EXPECT_EQ(state("999.99 mm"), QValidator::Acceptable);
    // Invalid makes the box refuse the key at once, while Intermediate lets the user go on typing.
    EXPECT_EQ(state("2000 mm"), QValidator::Invalid);
    // Zero is below the minimum but must not be Invalid, or "0.5" could never be typed.
    EXPECT_EQ(state("0 mm"), QValidator::Intermediate);
    EXPECT_EQ(state(" mm"), QValidator::Intermediate);
    // Qt's text to number conversion accepts "nan" and "inf" as doubles, so they have to be
    // refused explicitly.
    EXPECT_EQ(state("nan"), QValidator::Invalid);
    EXPECT_EQ(state("inf"), QValidator::Invalid);
    EXPECT_EQ(state("-"), QValidator::Invalid) << "the range has no negative numbers";
    EXPECT_EQ(l.box.valueFromText("0.5 mm"), 50.0);
}

// Opens the step flags to the test.
struct SteppableBox : QDoubleSpinBoxX
{
    // With the factor 1.0 shown and stored values are the same, so the mixed state is tested
    // without scaling.
    SteppableBox() : QDoubleSpinBoxX(nullptr, 1.0) {}
    using QDoubleSpinBoxX::stepEnabled;
};

TEST(QDoubleSpinBoxX, MixedState)
{
    SteppableBox box;
    box.setLocale(QLocale::c());
    box.setRange(0, 100);
    box.setMixedAllowed(true);
    box.setLeaveMixedValue(5);
    QSignalSpy value3(&box, &QDoubleSpinBoxX::si_value3Changed);

    // When mixed is allowed, values from the minimum to below minimum + 1 form the mixed zone,
    // here 0 to below 1. 0.5 lies inside, so the field is empty and value3 gives the mixed value
    // instead of 0.5.
    box.setValue(0.5);
    EXPECT_EQ(box.text(), "");
    EXPECT_EQ(box.value3(), 2.2250738585072014e-308);
    EXPECT_EQ(box.value3(), std::numeric_limits<double>::min());
    ASSERT_EQ(value3.count(), 1);
    EXPECT_EQ(value3.takeFirst().at(0).toDouble(), std::numeric_limits<double>::min());
    EXPECT_TRUE(box.stepEnabled() & QAbstractSpinBox::StepDownEnabled);

    box.stepBy(1);
    // A step out of the mixed state doesn't add to the value but goes to leaveMixedValue, limited
    // to minimum + 1 and the maximum: 5 stays 5, and below 0 becomes 1 and 500 becomes 100.
    EXPECT_EQ(box.value(), 5.0) << "to leaveMixedValue";
    box.setValue3(box.mixedValue());
    EXPECT_EQ(box.value(), 0.0);
    box.setLeaveMixedValue(0);
    // The direction makes no difference here: a step down leaves the mixed state upwards too.
    box.stepBy(-1);
    EXPECT_EQ(box.value(), 1.0) << "at least minimum + 1";
    EXPECT_FALSE(box.stepEnabled() & QAbstractSpinBox::StepDownEnabled) << "no step down into the mixed zone";
    box.setValue3(box.mixedValue());
    box.setLeaveMixedValue(500);
    box.stepBy(1);
    EXPECT_EQ(box.value(), 100.0) << "at most the maximum";

    // A normal step never lands in the mixed zone; with wrapping it goes round.
    box.setValue(1.5);
    // Drops the signals sent so far, so that the count below belongs to this one step.
    value3.clear();
    box.stepBy(-1);
    // 1.5 less 1 would be 0.5, inside the mixed zone, so the step stops at 1.0, the lowest
    // ordinary value.
    EXPECT_EQ(box.value(), 1.0);
    ASSERT_EQ(value3.count(), 1);
    EXPECT_EQ(value3.at(0).at(0).toDouble(), 1.0);
    box.setWrapping(true);
    box.setValue(1.5);
    box.stepBy(-1);
    // The same step with wrapping goes on to the maximum instead of stopping at 1.0.
    EXPECT_EQ(box.value(), 100.0);

    // An empty field is the mixed state.
    box.selectAll();
    QTest::keyClick(&box, Qt::Key_Delete);
    QTest::keyClick(&box, Qt::Key_Return);
    EXPECT_EQ(box.value3(), box.mixedValue());
}

TEST(QSpinBoxX, MixedStateAtTheMinimum)
{
    QSpinBoxX box;
    box.setRange(-1, 10);
    box.setMixedAllowed(true);
    // The mixed value lies outside the range of -1 to 10. The box itself holds the minimum, so
    // value() gives -1 while value3() gives -99.
    box.setMixedValue(-99);
    QSignalSpy value3(&box, &QSpinBoxX::si_value3Changed);
    box.setValue3(-99);
    EXPECT_EQ(box.value(), -1);
    EXPECT_EQ(box.value3(), -99);
    box.setValue3(4);
    EXPECT_EQ(box.value3(), 4);
    ASSERT_EQ(value3.count(), 2);
    EXPECT_EQ(value3.at(0).at(0).toInt(), -99);
    EXPECT_EQ(value3.at(1).at(0).toInt(), 4);
    // With mixed no longer allowed, the minimum is an ordinary value again and value3 returns it
    // as it is.
    box.setMixedAllowed(false);
    box.setValue(-1);
    EXPECT_EQ(box.value3(), -1);
}

} // namespace
