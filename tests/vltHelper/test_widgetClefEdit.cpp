// The clef editor with its quick-choice bar: what setClef and the option buttons
// do, as a table of (shown clef, action) -> (new clef, checked buttons, enabled
// parts, name, signals), and how the bar and the editor are built.
#include "vltHelper/widgetClefEdit.h"

#include "vltHelper/ClefButtons.h"
#include "vltHelper/NoteLib.h"
#include "vltHelper/TabbedMenu.h"
#include "vltHelper/ToolBarMenu.h"
#include "vltHelper/myWidgetAction.h"
#include "vltHelper/myToolButton.h"
#include "vltHelper/sceneNotelines.h"
#include "vltHelper/widgetnotelines.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QTest>
#include <QToolBar>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace VltHelper;

namespace {

// One recorded signal, from either overload of si_clefChanged, so that a test can compare the
// whole sequence in one list. The stream operator below lets GoogleTest print the pairs when a
// comparison fails.
struct Emitted
{
    int code;
    int invisible; // -2: the one-argument signal
    bool operator==(const Emitted &o) const { return code == o.code && invisible == o.invisible; }
};

std::ostream &operator<<(std::ostream &os, const Emitted &e)
{
    return os << "(" << e.code << ", " << e.invisible << ")";
}

// Stands in for the missing second argument. It must stay different from the box states 0, 1 and
// -1 that the two-argument signal carries in these tests.
const int kOne = -2;

// An editor with the quick-choice bar built for it, recording its signals in order.
struct Editor
{
    // The members are initialised in this order, and it matters: createClefToolbar needs the host,
    // the editor and the groups to exist already. Signals are connected only in the constructor
    // body, so anything emitted while the parts are built is not recorded.
    QWidget host;
    widgetClefEdit *edit = new widgetClefEdit(&host, 2);
    ClefButtonGroups groups;
    QToolBar *bar = createClefToolbar(&host, edit, &groups);
    std::vector<Emitted> emitted;

    Editor()
    {
        // Both overloads append to the same list, so the expected lists also fix their order: the
        // one-argument signal comes first, then the one with the box state.
        QObject::connect(edit, qOverload<int>(&widgetClefEdit::si_clefChanged),
                         [this](int code) { emitted.push_back({code, kOne}); });
        QObject::connect(edit, qOverload<int, int>(&widgetClefEdit::si_clefChanged),
                         [this](int code, int invisible) { emitted.push_back({code, invisible}); });
    }

    QList<int> checkedIds(QButtonGroup *group) const
    {
        QList<int> ids;
        // The ids used here are clef codes. The result follows the order of the group's buttons
        // and is empty when no button is checked, as for a clef without a quick button.
        for (QAbstractButton *b : group->buttons())
            if (b->isChecked())
                ids << group->id(b);
        return ids;
    }
    QList<int> checkedQuick() const { return checkedIds(groups.quick) + checkedIds(groups.more); }
    // The checked option button's code per part, -1 when none is.
    int checkedOption(const std::function<myToolButton *(int)> &button, int count) const
    {
        int code = -1;
        for (int i = 0; i < count; ++i)
            if (button(i)->isChecked()) {
                // This check is not fatal: with two buttons checked the test fails, but the loop
                // goes on and the later code is returned.
                EXPECT_EQ(code, -1) << "two checked";
                code = button(i)->property("data").toInt();
            }
        return code;
    }
    int checkedForm() const { return checkedOption([this](int i) { return edit->formButton(i); }, 5); }
    int checkedLine() const { return checkedOption([this](int i) { return edit->lineButton(i); }, 5); }
    int checkedOctave() const { return checkedOption([this](int i) { return edit->octaveButton(i); }, 3); }
};

struct Row
{
    const char *name;
    int shown;                             // set first (then the record is cleared)
    std::function<void(Editor &)> action;  // null: the set-up is the action
    int expectedCode;                      // clef() and the preview afterwards
    int form, line, octave;                // checked option codes, -1 none
    QList<int> quick;                      // checked quick and "more" ids
    bool partsEnabled;                     // line and octave part buttons
    int nameCode;                          // clefName of it is shown (-1000: empty)
    std::vector<Emitted> emitted;          // null action: those of the set-up
};

// Finds the option by its "data" code, which is enough because the codes of the three parts don't
// overlap. The loop runs to 5 for all parts although there are only three octave buttons, so it
// relies on the null check for the others.
std::function<void(Editor &)> clickOption(int code)
{
    return [code](Editor &e) {
        for (int i = 0; i < 5; ++i)
            for (myToolButton *b : {e.edit->formButton(i), e.edit->lineButton(i), e.edit->octaveButton(i)})
                if (b && b->property("data").toInt() == code)
                    return b->click();
        FAIL() << "no option " << code;
    };
}

std::function<void(Editor &)> setClef(int code, bool temporary = false)
{
    return [code, temporary](Editor &e) { e.edit->setClef(code, temporary); };
}

// The quick group is asked first, then the "more" group. QButtonGroup::button returns null for an
// unknown id, so a code in neither group stops at the assertion instead of being clicked.
std::function<void(Editor &)> clickQuick(int code)
{
    return [code](Editor &e) {
        QAbstractButton *b = e.groups.quick->button(code) ? e.groups.quick->button(code) : e.groups.more->button(code);
        ASSERT_NE(b, nullptr);
        b->click();
    };
}

// The row's name in test names and messages.
void PrintTo(const Row &r, std::ostream *os)
{
    *os << r.name;
}

class widgetClefEditRows : public testing::TestWithParam<Row>
{
};

TEST_P(widgetClefEditRows, SetClefAndParts)
{
    const Row r = GetParam();
    Editor e;
    e.edit->setClef(r.shown);
    // Without an action the record is not cleared, so the row's expected signals are those of the
    // setClef call above.
    if (r.action) {
        e.emitted.clear();
        r.action(e);
    }
    // Reads the clef from the preview, not from clef(), because the two differ while a temporary
    // clef is shown.
    EXPECT_EQ(e.edit->preview()->notelinesScene()->clef(), r.expectedCode);
    EXPECT_EQ(e.checkedForm(), r.form);
    EXPECT_EQ(e.checkedLine(), r.line);
    EXPECT_EQ(e.checkedOctave(), r.octave);
    EXPECT_EQ(e.checkedQuick(), r.quick);
    EXPECT_EQ(e.edit->partButton(widgetClefEdit::partLine)->isEnabled(), r.partsEnabled);
    EXPECT_EQ(e.edit->partButton(widgetClefEdit::partOctave)->isEnabled(), r.partsEnabled);
    EXPECT_TRUE(e.edit->partButton(widgetClefEdit::partForm)->isEnabled());
    // Codes above 127 wrap to negative in the cast, for example 152 to -104. The marker -1000 lies
    // outside the signed char range, so it can't be mistaken for a clef.
    const QString name = r.nameCode == -1000 ? QString() : NoteLib::clefName(static_cast<signed char>(r.nameCode));
    EXPECT_EQ(e.edit->nameLabel()->text(), name);
    EXPECT_EQ(e.emitted, r.emitted);
}

INSTANTIATE_TEST_SUITE_P(
    Table, widgetClefEditRows,
    testing::Values(
        Row{"Treble", 88, nullptr, 88, 80, 95, 86, {88}, true, 88, {{88, kOne}, {88, 0}}},
        Row{"Several", 255, nullptr, 255, -1, -1, -1, {}, false, -1, {{255, kOne}, {255, 0}}},
        Row{"NoClef", 92, nullptr, 92, 84, -1, -1, {92}, false, 92, {{92, kOne}, {92, 0}}},
        Row{"SignedByte", -104, nullptr, 152, 80, 95, 150, {152}, true, 152, {{152, kOne}, {152, 0}}},
        Row{"MoreGroup", 138, nullptr, 138, 82, 79, 150, {138}, true, 138, {{138, kOne}, {138, 0}}},
        Row{"FormFOnTreble", 88, clickOption(82), 90, 82, 95, 86, {}, true, -1000, {{90, kOne}, {90, 0}}},
        Row{"FormCOnSeveral", 255, clickOption(81), 73, 81, 87 - 8, 86, {73}, true, 73, {{73, kOne}, {73, 0}}},
        Row{"SameFormNothing", 88, clickOption(80), 88, 80, 95, 86, {88}, true, 88, {}},
        Row{"NoFormButton", 74, clickOption(84), 92, 84, 79, 86, {92}, false, 92, {{92, kOne}, {92, 0}}},
        Row{"LineOnNoClef", 92, clickOption(71), 92, 84, -1, -1, {92}, false, 92, {}},
        Row{"OctaveOnNoClef", 92, clickOption(22), 92, 84, -1, -1, {92}, false, 92, {}},
        Row{"LineTop", 88, clickOption(71), 64, 80, 71, 86, {}, true, 64, {{64, kOne}, {64, 0}}},
        Row{"SameLineNothing", 88, clickOption(95), 88, 80, 95, 86, {88}, true, 88, {}},
        Row{"OctaveDown", 88, clickOption(150), 152, 80, 95, 150, {152}, true, 152, {{152, kOne}, {152, 0}}},
        Row{"QuickButton", 88, clickQuick(74), 74, 82, 79, 86, {74}, true, 74, {{74, kOne}, {74, 0}}},
        Row{"MoreButton", 88, clickQuick(66), 66, 82, 71, 86, {66}, true, 66, {{66, kOne}, {66, 0}}},
        Row{"Temporary", 88, setClef(74, true), 74, 82, 79, 86, {74}, true, 74, {{74, 0}}},
        // Damaged bytes: line 7 and octave 3 have no buttons; form 5 is no clef. No
        // clef leaves the line and octave of the clef before checked, their parts off.
        Row{"DamagedLineOctave", 0, setClef(0xF8), 0xF8, 80, -1, -1, {}, true, -1000, {{0xF8, kOne}, {0xF8, 0}}},
        Row{"DamagedForm", 88, setClef(0x3D), 0x3D, 84, 95, 86, {}, false, -1000, {{0x3D, kOne}, {0x3D, 0}}}),
    [](const testing::TestParamInfo<Row> &info) { return std::string(info.param.name); });

TEST(widgetClefEdit, TemporaryClefKeepsTheChosenOneUntilHidden)
{
    Editor e;
    e.edit->setClef(88);
    e.edit->setClef(74, true);
    // The temporary clef changes what is shown, but clef() still returns the chosen one.
    EXPECT_EQ(e.edit->clef().code(), 88);
    // A part chosen now works on the shown clef and ends the temporary one.
    e.emitted.clear();
    e.edit->octaveButton(2)->click();
    // Option 150 sets the octave field to 2. It was 1 in the shown clef 74, so the code grows by
    // 64 to 138; starting from the chosen 88 would have given 152.
    EXPECT_EQ(e.edit->clef().code(), 74 + 64);
    EXPECT_EQ(e.emitted, (std::vector<Emitted>{{138, kOne}, {138, 0}}));

    e.edit->setClef(81, true);
    e.edit->hideTemporaryClef();
    // Hiding brings back 138, the clef chosen by the click, not the 88 from the start.
    EXPECT_EQ(e.edit->preview()->notelinesScene()->clef(), 138);
    e.emitted.clear();
    // With no temporary clef left, hiding again must not send a signal.
    e.edit->hideTemporaryClef();
    EXPECT_TRUE(e.emitted.empty());
}

TEST(widgetClefEdit, InvisibleBoxStateGoesWithTheSecondSignal)
{
    Editor e;
    EXPECT_EQ(e.edit->clef().code(), 0);
    e.edit->setClef(74);
    // The host is never shown, so isVisible() would be false in any case; isVisibleTo tells
    // whether the box itself is hidden. Its state still goes out with the signal.
    EXPECT_FALSE(e.edit->invisibleBox()->isVisibleTo(&e.host));
    e.emitted.clear();
    e.edit->invisibleBox()->setChecked(true);
    EXPECT_EQ(e.emitted, (std::vector<Emitted>{{74, kOne}, {74, 1}}));
    e.emitted.clear();
    e.edit->invisibleBox()->setTristate(true);
    // Going from checked to partly checked leaves isChecked() true, so toggled() stays silent. The
    // expected -1 arrives only if the editor follows the check state itself.
    e.edit->invisibleBox()->setCheckState(Qt::PartiallyChecked);
    EXPECT_EQ(e.emitted, (std::vector<Emitted>{{74, kOne}, {74, -1}}));
}

TEST(widgetClefEdit, DoubleClickAcceptsTheClef)
{
    Editor e;
    e.host.show();
    // The simulated mouse events below need a window that is really on screen.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&e.host));
    int accepted = 0;
    QObject::connect(e.edit, &widgetClefEdit::si_clefDoubleClicked, [&] { ++accepted; });
    QAbstractButton *alto = e.groups.quick->button(81);
    QTest::mouseDClick(alto, Qt::LeftButton);
    EXPECT_EQ(accepted, 1);
    EXPECT_EQ(e.edit->clef().code(), 81);
}

TEST(widgetClefEdit, PartButtonsAndOptions)
{
    Editor e;
    const char *names[] = {"Form", "Lage", "Oktave"};
    // Indexed by part, like the names and hints. Neighbouring codes differ by one step of the
    // part's field: 1 for the form, 8 for the line, 64 for the octave.
    const QList<int> codes[] = {{80, 81, 82, 83, 84}, {71, 79, 87, 95, 103}, {22, 86, 150}};
    const QStringList *hints[] = {&NoteLib::m_clefShapeHints, &NoteLib::m_clefPositionHints,
                                  &NoteLib::m_clefOctaveHints};
    for (int part = 0; part < 3; ++part) {
        QToolButton *button = e.edit->partButton(widgetClefEdit::Part(part));
        EXPECT_EQ(button->toolTip(), names[part]);
        EXPECT_EQ(button->text(), " ");
        EXPECT_EQ(button->popupMode(), QToolButton::InstantPopup);
        EXPECT_EQ(button->focusPolicy(), Qt::StrongFocus);
        ASSERT_NE(button->menu(), nullptr);
        const QList<myToolButton *> options = button->menu()->findChildren<myToolButton *>();
        // Stops here on a wrong count, since the loop and first() below index the lists. The
        // options are compared by position, so their order in the menu's children counts too.
        ASSERT_EQ(options.size(), codes[part].size()) << part;
        for (int i = 0; i < options.size(); ++i) {
            EXPECT_EQ(options[i]->property("data").toInt(), codes[part][i]);
            EXPECT_EQ(options[i]->toolTip(), hints[part]->at(i));
            EXPECT_TRUE(options[i]->isCheckable());
            EXPECT_EQ(options[i]->focusPolicy(), Qt::StrongFocus);
        }
        EXPECT_EQ(button->iconSize(), options.first()->iconSize());
    }
    EXPECT_EQ(e.edit->focusProxy(), e.edit->partButton(widgetClefEdit::partForm));
    EXPECT_EQ(e.edit->preview()->focusPolicy(), Qt::NoFocus);
    const QList<QGroupBox *> headers = e.edit->findChildren<QGroupBox *>();
    ASSERT_EQ(headers.size(), 2);
    EXPECT_EQ(headers[0]->title(), "Vorschau");
    EXPECT_EQ(headers[1]->title(), "Details");
    EXPECT_EQ(e.edit->invisibleBox()->text(), "unsichtbar");
}

TEST(widgetClefEdit, QuickChoiceBar)
{
    Editor e;
    EXPECT_EQ(e.bar->objectName(), "ClefToolbar");
    EXPECT_FALSE(e.bar->isFloatable());
    // The order matters as well as the content: buttons() returns them as they were added to the
    // group. The click at index 4 further down relies on 74 being fifth.
    const QList<int> quick = {88, 152, 81, 73, 74, 83, 92};
    const QList<int> more = {24, 96, 97, 89, 65, 82, 138, 66};
    QList<int> quickIds, moreIds;
    for (QAbstractButton *b : e.groups.quick->buttons())
        quickIds << b->property("data").toInt();
    for (QAbstractButton *b : e.groups.more->buttons())
        moreIds << b->property("data").toInt();
    EXPECT_EQ(quickIds, quick);
    EXPECT_EQ(moreIds, more);
    EXPECT_EQ(e.bar->focusProxy(), e.groups.quick->button(88));
    EXPECT_EQ(e.bar->iconSize(), e.groups.quick->button(88)->iconSize());
    EXPECT_EQ(e.groups.quick->button(88)->toolTip(), "Violinschlüssel");

    // The last button of the bar is "more", with the further clefs in its drop-down.
    auto *moreButton = qobject_cast<QToolButton *>(e.bar->widgetForAction(e.bar->actions().last()));
    ASSERT_NE(moreButton, nullptr);
    // 254 marks the drop-down button and is in neither list above, so this button belongs to
    // neither group.
    EXPECT_EQ(moreButton->property("data").toInt(), 254);
    EXPECT_EQ(moreButton->toolTip(), "Mehr...");
    EXPECT_EQ(moreButton->popupMode(), QToolButton::InstantPopup);
    ASSERT_NE(moreButton->menu(), nullptr);
    EXPECT_EQ(moreButton->menu()->findChildren<myToolButton *>().size(), 8);

    // Without groups the buttons only set the clef.
    QWidget host;
    // A second editor with a null groups pointer: the bar is built all the same, but its buttons
    // are not checkable.
    auto *plain = new widgetClefEdit(&host);
    QToolBar *bar = createClefToolbar(&host, plain, nullptr);
    auto *treble = qobject_cast<QAbstractButton *>(bar->widgetForAction(bar->actions().first()));
    ASSERT_NE(treble, nullptr);
    EXPECT_FALSE(treble->isCheckable());
    // Index 4 is the fifth action of the bar, the button for 74. This holds only while nothing
    // else, such as a separator, comes before it.
    qobject_cast<QAbstractButton *>(bar->widgetForAction(bar->actions().at(4)))->click();
    EXPECT_EQ(plain->clef().code(), 74);

    QGroupBox *header = createQuickChoiceHeader(&host);
    EXPECT_EQ(header->title(), "Schnellwahl");
    EXPECT_TRUE(header->isFlat());
}

} // namespace
