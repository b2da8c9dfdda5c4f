// The side-panel rubric base and the buttons that mirror an action.
#include "vltHelper/ActionButtonBinding.h"
#include "vltHelper/ActionPushButton.h"
#include "vltHelper/ActionToolButton.h"
#include "vltHelper/RubricContentWidget.h"

#include <QAction>
#include <QLabel>
#include <QPixmap>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>

using namespace VltHelper;

namespace {

// ---- RubricContentWidget

TEST(RubricContentWidget, StartsExpandedAndEmpty)
{
    RubricContentWidget w;
    EXPECT_TRUE(w.isExpanded());
    EXPECT_TRUE(w.isExpandable());
    EXPECT_TRUE(w.title().isEmpty());
    EXPECT_TRUE(w.titleStyleSheet().isEmpty());
    EXPECT_TRUE(w.titleToolTip().isEmpty());
    EXPECT_TRUE(w.titleWidgets().empty());

    w.setTitle("Eigenschaften");
    w.setTitleToolTip("Eigenschafen der markierten Schlagmarke(n)");
    w.setTitleStyleSheet("QLabel { color: red; }");
    w.setExpandable(false);
    EXPECT_EQ(w.title(), "Eigenschaften");
    EXPECT_EQ(w.titleToolTip(), "Eigenschafen der markierten Schlagmarke(n)");
    EXPECT_EQ(w.titleStyleSheet(), "QLabel { color: red; }");
    EXPECT_FALSE(w.isExpandable());
}

// The first call repeats the starting state, so the spy stays empty. The spy is not cleared
// between steps, so its count runs on: one entry after the collapse although it is asked for
// twice, two after the expansion. Argument 0 of each entry is the new state.
TEST(RubricContentWidget, ExpandedSignalOnlyOnChange)
{
    RubricContentWidget w;
    QSignalSpy spy(&w, &RubricContentWidget::si_rubricExpandedChanged);
    w.setExpanded(true);
    EXPECT_EQ(spy.count(), 0);
    w.setExpanded(false);
    w.setExpanded(false);
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy[0][0].toBool(), false);
    EXPECT_FALSE(w.isExpanded());
    w.setExpanded(true);
    ASSERT_EQ(spy.count(), 2);
    EXPECT_EQ(spy[1][0].toBool(), true);
}

// The list is expected in the order of the calls even though c is marked for the end: the end flag
// is just stored beside the widget. The label a starts under another parent and b and c with none,
// so the check of parentWidget covers both taking over and adopting.
TEST(RubricContentWidget, TitleWidgetsReparentedInOrder)
{
    RubricContentWidget w;
    // It is destroyed before w, being declared later. By then a belongs to w, so elsewhere does
    // not delete it along with its own children.
    QWidget elsewhere;
    auto *a = new QLabel(&elsewhere);
    auto *b = new QLabel;
    auto *c = new QLabel;
    w.addTitleWidget(a, false, false);
    w.addTitleWidget(b, true, false);
    w.addTitleWidget(c, false, true);
    // A null widget adds no entry: the list must still have three.
    w.addTitleWidget(nullptr, true, true);
    ASSERT_EQ(w.titleWidgets().size(), 3u);
    const QWidget *expected[] = {a, b, c};
    const bool onlyExpanded[] = {false, true, false};
    const bool atEnd[] = {false, false, true};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(w.titleWidgets()[i].widget, expected[i]);
        EXPECT_EQ(w.titleWidgets()[i].widget->parentWidget(), &w);
        EXPECT_EQ(w.titleWidgets()[i].shownOnlyWhenExpanded, onlyExpanded[i]);
        EXPECT_EQ(w.titleWidgets()[i].atEnd, atEnd[i]);
    }
}

// ---- both buttons

QIcon colourIcon(Qt::GlobalColor colour)
{
    QPixmap pixmap(8, 8);
    pixmap.fill(colour);
    return QIcon(pixmap);
}

// Reads a pixel near the middle of an icon that colourIcon filled with one colour. The pixmap is
// asked for in the normal mode, so the icon of a disabled action is not greyed and still gives
// plain red.
QRgb iconColour(const QIcon &icon)
{
    return icon.pixmap(8, 8).toImage().pixel(4, 4);
}

// Each value here differs from what makeButton gives the button or what a fresh button has:
// "&Speichern" against "own", red against blue, disabled against enabled, checked against
// unchecked. A match after binding therefore shows that the value came from the action.
std::unique_ptr<QAction> makeAction()
{
    auto action = std::make_unique<QAction>(colourIcon(Qt::red), "&Speichern");
    action->setStatusTip("status");
    action->setToolTip("tip");
    action->setCheckable(true);
    action->setChecked(true);
    action->setEnabled(false);
    return action;
}

// Gives both button classes one face for the table tests.
struct ButtonUnderTest
{
    // Owns the button. The two functions below hold a bare pointer to the same object, so they may
    // be called only while this one lives; moving the struct leaves the button where it is on the
    // heap.
    std::unique_ptr<QAbstractButton> button;
    std::function<void(QAction *)> bind;
    std::function<void(int)> setMask;
};

// The setters for the action and the mask are reached through lambdas that keep the concrete type,
// because QAbstractButton has neither of them. The button's own text, icon and tips are set before
// any binding, so that a test can tell a kept value from one taken over.
ButtonUnderTest makeButton(bool tool)
{
    ButtonUnderTest b;
    if (tool) {
        auto *t = new ActionToolButton;
        b.button.reset(t);
        b.bind = [t](QAction *a) { t->setAction(a); };
        b.setMask = [t](int m) { t->setIgnoreMask(m); };
    } else {
        auto *p = new ActionPushButton;
        b.button.reset(p);
        b.bind = [p](QAction *a) { p->setAction(a); };
        b.setMask = [p](int m) { p->setIgnoreMask(m); };
    }
    b.button->setText("own");
    b.button->setIcon(colourIcon(Qt::blue));
    b.button->setStatusTip("own status");
    b.button->setToolTip("own tip");
    return b;
}

struct MaskCase
{
    const char *name;
    int mask;
};

// googletest finds this by argument-dependent lookup and so prints the case's name in a failure
// instead of the bytes of the struct.
void PrintTo(const MaskCase &c, std::ostream *os)
{
    *os << c.name;
}

class ActionButtonMask : public ::testing::TestWithParam<std::tuple<bool, MaskCase>>
{
};

// With mask 0x03 the button must keep "own" and its blue icon but take "status" and "tip". The
// enabled, checkable and checked states are compared without looking at the mask, so they must
// follow the action in each case.
TEST_P(ActionButtonMask, KeepsWhatTheMaskNamesAndFollowsTheRest)
{
    const auto [tool, c] = GetParam();
    ButtonUnderTest b = makeButton(tool);
    // The mask is set before the action is bound, so the first filling of the button already goes
    // by it.
    b.setMask(c.mask);
    // Declared after the button, the action is destroyed first when the test ends; the button has
    // to outlive its action here too.
    auto action = makeAction();
    b.bind(action.get());
    QAbstractButton *button = b.button.get();
    EXPECT_EQ(button->text(), c.mask & IgnoreText ? "own" : "&Speichern");
    EXPECT_EQ(iconColour(button->icon()), c.mask & IgnoreIcon ? qRgb(0, 0, 255) : qRgb(255, 0, 0));
    EXPECT_EQ(button->statusTip(), c.mask & IgnoreStatusTip ? "own status" : "status");
    EXPECT_EQ(button->toolTip(), c.mask & IgnoreToolTip ? "own tip" : "tip");
    EXPECT_FALSE(button->isEnabled());
    EXPECT_TRUE(button->isCheckable());
    EXPECT_TRUE(button->isChecked());

    // Later changes of the action arrive the same way.
    action->setText("Neu");
    action->setToolTip("new tip");
    action->setEnabled(true);
    action->setChecked(false);
    EXPECT_EQ(button->text(), c.mask & IgnoreText ? "own" : "Neu");
    EXPECT_EQ(button->toolTip(), c.mask & IgnoreToolTip ? "own tip" : "new tip");
    EXPECT_TRUE(button->isEnabled());
    EXPECT_FALSE(button->isChecked());
}

INSTANTIATE_TEST_SUITE_P(ActionPushButton, ActionButtonMask,
                         ::testing::Combine(::testing::Values(false),
                                            ::testing::Values(MaskCase{"none", 0}, MaskCase{"text", 0x01},
                                                              MaskCase{"icon", 0x02}, MaskCase{"statusTip", 0x04},
                                                              MaskCase{"toolTip", 0x08},
                                                              MaskCase{"textAndIcon", 0x03})));
// The tool button gets one case more: 0x10 must leave the text, icon, tips and states following
// the action just as mask 0 does.
INSTANTIATE_TEST_SUITE_P(ActionToolButton, ActionButtonMask,
                         ::testing::Combine(::testing::Values(true),
                                            ::testing::Values(MaskCase{"none", 0}, MaskCase{"text", 0x01},
                                                              MaskCase{"icon", 0x02}, MaskCase{"statusTip", 0x04},
                                                              MaskCase{"toolTip", 0x08},
                                                              MaskCase{"textAndIcon", 0x03},
                                                              MaskCase{"noTrigger", 0x10})));

class ActionButtonBinding : public ::testing::TestWithParam<bool>
{
};

// A second connection made by the repeated binding would show as two triggers for the one click.
TEST_P(ActionButtonBinding, BindingTwiceTriggersOncePerClick)
{
    ButtonUnderTest b = makeButton(GetParam());
    QAction action("Speichern");
    QSignalSpy triggered(&action, &QAction::triggered);
    b.bind(&action);
    b.bind(&action);
    b.button->click();
    EXPECT_EQ(triggered.count(), 1) << "one click is one save";
}

TEST_P(ActionButtonBinding, RebindingLeavesTheOldActionUnconnected)
{
    ButtonUnderTest b = makeButton(GetParam());
    QAction first("first"), second("second");
    QSignalSpy firstTriggered(&first, &QAction::triggered);
    QSignalSpy secondTriggered(&second, &QAction::triggered);
    b.bind(&first);
    b.bind(&second);
    EXPECT_EQ(b.button->text(), "second");
    // Changes of the action that was given up must not arrive any more. If the disabling did, the
    // button would be disabled as well and the click below could not trigger the second action.
    first.setText("changed");
    first.setEnabled(false);
    EXPECT_EQ(b.button->text(), "second");
    EXPECT_TRUE(b.button->isEnabled());
    b.button->click();
    EXPECT_EQ(firstTriggered.count(), 0);
    EXPECT_EQ(secondTriggered.count(), 1);
}

TEST_P(ActionButtonBinding, NullUnbindsAndKeepsTheLastLook)
{
    ButtonUnderTest b = makeButton(GetParam());
    auto action = makeAction();
    // makeAction hands out a disabled action. A button that took that state over would ignore
    // click(), and the zero count at the end would say nothing about the connection.
    action->setEnabled(true);
    QSignalSpy triggered(action.get(), &QAction::triggered);
    b.bind(action.get());
    b.bind(nullptr);
    EXPECT_EQ(b.button->text(), "&Speichern");
    EXPECT_EQ(b.button->toolTip(), "tip");
    EXPECT_TRUE(b.button->isChecked());
    action->setText("changed");
    EXPECT_EQ(b.button->text(), "&Speichern");
    b.button->click();
    EXPECT_EQ(triggered.count(), 0);
}

// The text was taken over under mask 0 while the action lived. It must survive the action's end,
// the change of mask and the unbinding.
TEST_P(ActionButtonBinding, ActionDeletedFirstIsHarmless)
{
    ButtonUnderTest b = makeButton(GetParam());
    auto action = makeAction();
    b.bind(action.get());
    action.reset();
    b.setMask(0x01); // refreshes from no action
    b.bind(nullptr);
    b.button->click();
    EXPECT_EQ(b.button->text(), "&Speichern");
}

INSTANTIATE_TEST_SUITE_P(ActionPushButton, ActionButtonBinding, ::testing::Values(false));
INSTANTIATE_TEST_SUITE_P(ActionToolButton, ActionButtonBinding, ::testing::Values(true));

// ---- ActionPushButton

TEST(ActionPushButton, KeepAmpersandDecidesTheShownText)
{
    ActionPushButton button;
    EXPECT_TRUE(button.keepAmpersand());
    button.setKeepAmpersand(false);
    QAction action("&Speichern");
    button.setAction(&action);
    EXPECT_EQ(button.text(), "Speichern");
    button.setKeepAmpersand(true);
    EXPECT_EQ(button.text(), "&Speichern");

    // The stored value again refreshes nothing.
    button.setText("own");
    button.setKeepAmpersand(true);
    EXPECT_EQ(button.text(), "own");
    button.setIgnoreMask(0);
    EXPECT_EQ(button.text(), "own");
    // A mask that differs from the stored 0 does refresh. Bit 0x02 does not cover the text, so the
    // action's text replaces "own", and with its ampersand, as that setting is on again.
    button.setIgnoreMask(0x02);
    EXPECT_EQ(button.text(), "&Speichern");
}

// ---- ActionToolButton

TEST(ActionToolButton, ConstructorBindsAndKeepsAmpersands)
{
    QAction action("&Speichern");
    QSignalSpy triggered(&action, &QAction::triggered);
    ActionToolButton button(nullptr, &action);
    EXPECT_EQ(button.action(), &action);
    EXPECT_EQ(button.text(), "&Speichern");
    button.click();
    EXPECT_EQ(triggered.count(), 1);
}

// The bit takes effect in setAction, not in setIgnoreMask: it decides whether a click is connected
// to the action at the moment of binding.
TEST(ActionToolButton, NoTriggerBitIsReadWhenBinding)
{
    QAction action("a");
    QSignalSpy triggered(&action, &QAction::triggered);
    ActionToolButton button;
    button.setIgnoreMask(IgnoreClickTrigger);
    button.setAction(&action);
    button.click();
    EXPECT_EQ(triggered.count(), 0);
    // Clearing the bit later does not connect the bound action ...
    button.setIgnoreMask(0);
    button.click();
    EXPECT_EQ(triggered.count(), 0);
    // ... binding again does.
    QAction other("b");
    // Going by way of another action makes the next call a real change of action and not a repeat
    // of the one already bound.
    button.setAction(&other);
    button.setAction(&action);
    button.click();
    EXPECT_EQ(triggered.count(), 1);
}

// The text "own", set by hand, serves as a detector: it stays as long as nothing refreshes the
// button and gives way to "a" once the changed mask lets the text through.
TEST(ActionToolButton, IgnoreMaskRefreshesOnlyOnChange)
{
    QAction action("a");
    ActionToolButton button(nullptr, &action);
    button.setIgnoreMask(IgnoreText);
    button.setText("own");
    button.setIgnoreMask(IgnoreText);
    EXPECT_EQ(button.text(), "own");
    button.setIgnoreMask(0);
    EXPECT_EQ(button.text(), "a");
}

} // namespace
