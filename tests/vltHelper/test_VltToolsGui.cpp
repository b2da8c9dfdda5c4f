// The library's GUI tools, its drop-down menu, its error report and painter guards.
#include "vltHelper/PopupWidget.h"
#include "vltHelper/QMenuX.h"
#include "vltHelper/VltPainterGuards.h"
#include "vltHelper/VltToolsErr.h"
#include "vltHelper/VltToolsGui.h"

#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QProxyStyle>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTest>
#include <QVBoxLayout>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <thread>

using namespace VltHelper;

namespace {

// The area is read from the primary screen at each call, so the expectations below follow the real
// display instead of a fixed resolution.
QRect screenArea()
{
    return QGuiApplication::primaryScreen()->availableGeometry();
}

// ---- clampToScreen

struct ClampCase
{
    const char *name;
    QPoint pos;
    QSize size;
    QPoint expected; // relative to the area's top-left corner
};

// GoogleTest finds this overload by argument-dependent lookup and prints the case name in failure
// messages instead of the raw bytes of the struct.
void PrintTo(const ClampCase &c, std::ostream *os)
{
    *os << c.name;
}

class ClampToScreen : public ::testing::TestWithParam<ClampCase>
{
};

TEST_P(ClampToScreen, KeepsTheWindowInside)
{
    const ClampCase &c = GetParam();
    const QRect area = screenArea();
    // The fixed offsets and sizes of the cases need this much room; on a smaller area a failure
    // would say nothing about the clamping.
    ASSERT_GE(area.width(), 400);
    ASSERT_GE(area.height(), 300);
    QWidget w;
    // Cases are given for a 400 x 300 corner of the area; the right and bottom
    // edges come from the real area.
    auto fromCorner = [&](QPoint p) {
        // QRect::right() is left + width - 1, hence the + 1. In an area starting at 0 and 800
        // wide, x = -100 becomes 799 + 1 - 100 = 700, and a window 100 wide put there covers 700
        // to 799, ending exactly at the edge.
        return QPoint(p.x() < 0 ? area.right() + 1 + p.x() : area.left() + p.x(),
                      p.y() < 0 ? area.bottom() + 1 + p.y() : area.top() + p.y());
    };
    EXPECT_EQ(clampToScreen(fromCorner(c.pos), c.size, &w), fromCorner(c.expected));
}

// BeforeTheLeft goes through the same conversion: -10000 counted from the right edge of an area
// 800 wide at 0 is -9200, well left of it. The case therefore relies on an area narrower than
// 10000 pixels.
INSTANTIATE_TEST_SUITE_P(
    VltToolsGui, ClampToScreen,
    ::testing::Values(ClampCase{"Fits", QPoint(10, 20), QSize(100, 50), QPoint(10, 20)},
                      // negative coordinates count from the right and bottom edges
                      ClampCase{"OffTheRight", QPoint(-50, 20), QSize(100, 50), QPoint(-100, 20)},
                      ClampCase{"OffTheBottomRight", QPoint(-5, -5), QSize(100, 50), QPoint(-100, -50)},
                      ClampCase{"BeforeTheLeft", QPoint(-10000, 20), QSize(100, 50), QPoint(0, 20)}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(VltToolsGui, ClampToScreenWiderThanTheScreenKeepsTheRightEdgeInside)
{
    const QRect area = screenArea();
    QWidget w;
    const QSize wide(area.width() + 100, 50);
    // Both edges cannot be kept, and the right one wins. With an area 800 wide at 0 the window is
    // 900 wide, so x = 30 becomes 800 - 900 = -100 and the surplus hangs out on the left.
    EXPECT_EQ(clampToScreen(area.topLeft() + QPoint(30, 0), wide, &w),
              QPoint(area.left() + area.width() - wide.width(), area.top()));
}

// ---- mixColor

struct MixCase
{
    const char *name;
    double t;
    QColor expected;
};

void PrintTo(const MixCase &c, std::ostream *os)
{
    *os << c.name;
}

class MixColor : public ::testing::TestWithParam<MixCase>
{
};

TEST_P(MixColor, WeighsTheSecondColourByT)
{
    const MixCase &c = GetParam();
    // Red rises and blue falls between the two colours, so swapped weights would show. For t =
    // 0.25 red is 0 + 0.25 * 200 = 50, blue 200 - 0.25 * 200 = 150, and green stays 100. Both
    // inputs are opaque, so an alpha of 77 can come only from the last argument.
    const QColor mixed = mixColor(c.t, QColor(0, 100, 200), QColor(200, 100, 0), 77);
    EXPECT_EQ(mixed.red(), c.expected.red());
    EXPECT_EQ(mixed.green(), c.expected.green());
    EXPECT_EQ(mixed.blue(), c.expected.blue());
    EXPECT_EQ(mixed.alpha(), 77);
}

INSTANTIATE_TEST_SUITE_P(VltToolsGui, MixColor,
                         ::testing::Values(MixCase{"First", 0.0, QColor(0, 100, 200)},
                                           MixCase{"Second", 1.0, QColor(200, 100, 0)},
                                           MixCase{"Quarter", 0.25, QColor(50, 100, 150)},
                                           MixCase{"BelowZeroIsFirst", -3.0, QColor(0, 100, 200)},
                                           MixCase{"AboveOneIsSecond", 7.0, QColor(200, 100, 0)}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(VltToolsGui, MixColorDefaultsToOpaque)
{
    // The first colour has alpha 10, which shows that the default alpha of 255 is neither taken
    // over from the inputs nor mixed from them.
    EXPECT_EQ(mixColor(0.9, QColor(0, 180, 255, 10), QColor(180, 180, 180)).alpha(), 255);
}

// ---- fitFontPixelSize

TEST(VltToolsGui, FitFontPixelSize)
{
    // One font object serves the whole test because the function writes its result into it. Each
    // call begins at the start size it is given, not at the size the previous call left behind.
    QFont font;
    const QString text = "Tonteppich";
    // The text is measured at 20 pixels on the machine running the test, because the width depends
    // on the installed fonts and cannot be a constant.
    const int wide = QFontMetrics([] {
                         QFont f;
                         f.setPixelSize(20);
                         return f;
                     }())
                         .horizontalAdvance(text);
    // Room for size 20 exactly: the first size from the top that fits is 20.
    EXPECT_TRUE(fitFontPixelSize(font, text, wide, 30, 6));
    EXPECT_LE(QFontMetrics(font).horizontalAdvance(text), wide);
    // A lower bound, not equality: a slightly larger size may round to the same text width and
    // would then be found first on the way down from 30.
    EXPECT_GE(font.pixelSize(), 20);

    // Fits nowhere: false, font at the minimum.
    EXPECT_FALSE(fitFontPixelSize(font, text, 1, 30, 6));
    EXPECT_EQ(font.pixelSize(), 6);
    // A minimum below 1 counts as 1, a start below the minimum as the minimum.
    EXPECT_FALSE(fitFontPixelSize(font, text, 1, -5, -5));
    EXPECT_EQ(font.pixelSize(), 1);
    EXPECT_TRUE(fitFontPixelSize(font, text, 100000, 3, 9));
    EXPECT_EQ(font.pixelSize(), 9);
}

// ---- check boxes and button groups

TEST(VltToolsGui, CheckBoxTriState)
{
    QCheckBox box;
    // The value -1 stands for the partially checked state, which needs the tri-state mode, so
    // setting it must turn that mode on. The last argument decides whether a later 0 or 1 turns it
    // off again.
    setCheckBoxState(&box, -1, true);
    EXPECT_TRUE(box.isTristate());
    EXPECT_EQ(checkBoxState(&box), -1);
    setCheckBoxState(&box, 1, false);
    EXPECT_TRUE(box.isTristate()) << "without leaveTristate the mode stays";
    EXPECT_EQ(checkBoxState(&box), 1);
    setCheckBoxState(&box, 0, true);
    EXPECT_FALSE(box.isTristate());
    EXPECT_EQ(checkBoxState(&box), 0);

    EXPECT_EQ(invertTriState(0, true), 1);
    EXPECT_EQ(invertTriState(1, true), 0);
    // The undecided state has no opposite and stays -1 even when inversion is asked for; with
    // false as the second argument the value passes through unchanged.
    EXPECT_EQ(invertTriState(-1, true), -1);
    EXPECT_EQ(invertTriState(0, false), 0);
}

// Qt refuses to uncheck the checked button of an exclusive group through setChecked(false), so
// clearing the selection needs the exclusivity lifted for a moment. The checks after the -1 call
// make sure that it is back on afterwards.
TEST(VltToolsGui, SetCheckedButtonMinusOneUnchecksAnExclusiveGroup)
{
    QWidget parent;
    QButtonGroup group;
    // The buttons are declared after their parent and so are destroyed before it; in the other
    // order the parent would delete objects that live on the stack.
    QRadioButton a(&parent), b(&parent);
    group.addButton(&a, 0);
    group.addButton(&b, 1);
    setCheckedButton(&group, 1);
    EXPECT_TRUE(b.isChecked());
    setCheckedButton(&group, 7); // no such button: nothing changes
    EXPECT_TRUE(b.isChecked());
    setCheckedButton(&group, -1);
    EXPECT_FALSE(a.isChecked());
    EXPECT_FALSE(b.isChecked());
    EXPECT_EQ(group.checkedId(), -1);
    EXPECT_TRUE(group.exclusive());
    // Still exclusive: checking one unchecks the other.
    setCheckedButton(&group, 0);
    setCheckedButton(&group, 1);
    EXPECT_FALSE(a.isChecked());
    EXPECT_TRUE(b.isChecked());
}

// ---- widgets, focus, tabs, keys

TEST(VltToolsGui, FocusChainAndAncestors)
{
    QWidget top;
    auto *layout = new QVBoxLayout(&top);
    auto *first = new QLineEdit;
    auto *hidden = new QLineEdit;
    auto *disabled = new QLineEdit;
    auto *inner = new QWidget;
    auto *innerEdit = new QLineEdit(inner);
    new QVBoxLayout(inner);
    inner->layout()->addWidget(innerEdit);
    layout->addWidget(first);
    layout->addWidget(hidden);
    layout->addWidget(disabled);
    layout->addWidget(inner);
    hidden->hide();
    disabled->setEnabled(false);
    // A child counts as visible only once its window is shown, so the focus checks need this call.
    // The edit hidden explicitly before it stays hidden.
    top.show();

    EXPECT_TRUE(isFocusable(first));
    EXPECT_FALSE(isFocusable(hidden));
    EXPECT_FALSE(isFocusable(disabled));
    // The container inner takes no focus by default, so the search passes over it as well and
    // lands on the edit inside.
    EXPECT_EQ(nextFocusableChild(first, nullptr), innerEdit) << "hidden and disabled are skipped";
    EXPECT_EQ(nextFocusableChild(first, inner), innerEdit);
    // Qt's focus chain is a ring: after innerEdit it leads back out of inner. The second argument
    // confines the result to the descendants of that widget, so nothing is left to return.
    EXPECT_EQ(nextFocusableChild(innerEdit, inner), nullptr) << "the chain leaves inner";

    EXPECT_TRUE(isSelfOrAncestor(&top, innerEdit));
    EXPECT_TRUE(isSelfOrAncestor(innerEdit, innerEdit));
    EXPECT_FALSE(isSelfOrAncestor(inner, first));
    EXPECT_FALSE(isSelfOrAncestor(nullptr, first));
}

TEST(VltToolsGui, BringToFrontInNestedTabs)
{
    QTabWidget outer;
    auto *innerTabs = new QTabWidget;
    outer.addTab(new QWidget, "a");
    outer.addTab(innerTabs, "b");
    innerTabs->addTab(new QWidget, "c");
    auto *page = new QWidget;
    innerTabs->addTab(page, "d");
    auto *deep = new QLineEdit(page);
    // Both tab widgets start on index 0, and the edit sits on the second page of each. The call
    // has to work upwards through every enclosing tab widget, not just the nearest one.
    bringToFrontInTabs(deep);
    EXPECT_EQ(outer.currentIndex(), 1);
    EXPECT_EQ(innerTabs->currentIndex(), 1);
}

TEST(VltToolsGui, ModifierKeyNameAndRepolish)
{
    // Control and Alt together are reported as AltGr, so this pair has to be tested before the
    // single keys. Control also goes before Shift when both are held.
    EXPECT_EQ(modifierKeyName(Qt::ControlModifier | Qt::AltModifier), "AltGr");
    EXPECT_EQ(modifierKeyName(Qt::ControlModifier), "Ctrl");
    EXPECT_EQ(modifierKeyName(Qt::ShiftModifier), "Shift");
    EXPECT_EQ(modifierKeyName(Qt::ControlModifier | Qt::ShiftModifier), "Ctrl");

    QWidget w;
    setPropertyAndRepolish(&w, "activeArea", true);
    EXPECT_TRUE(w.property("activeArea").toBool());
    setBackgroundColor(&w, QColor(1, 2, 3, 4));
    // The style sheet colour has the alpha first, as #AARRGGBB: red 1, green 2, blue 3 and alpha 4
    // give 04 01 02 03.
    EXPECT_EQ(w.styleSheet(), "background: #04010203;");
}

TEST(VltToolsGui, ShowActionMenuOpensTheToolButtonsMenuOnItsTabPage)
{
    QTabWidget tabs;
    tabs.addTab(new QWidget, "Start");
    auto *page = new QWidget;
    auto *bar = new QToolBar(page);
    tabs.addTab(page, "Werkzeuge");
    QMenu menu;
    menu.addAction("Eintrag");
    QAction action("Menü");
    action.setMenu(&menu);
    bar->addAction(&action);
    // With InstantPopup a press on the button opens the menu instead of triggering the action. The
    // tool bar creates the button when the action is added, so it can be fetched only after that.
    qobject_cast<QToolButton *>(bar->widgetForAction(&action))->setPopupMode(QToolButton::InstantPopup);
    tabs.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&tabs));
    bool shown = false;
    // The menu runs its own loop: look and close it from inside.
    QTimer::singleShot(50, [&] {
        shown = menu.isVisible();
        menu.close();
    });
    showActionMenu(&action);
    EXPECT_TRUE(shown);
    // The bar lies on the second page while the first is current, so the page must have been
    // switched for the button to be visible.
    EXPECT_EQ(tabs.currentIndex(), 1);
}

// ---- painter guards

TEST(VltToolsGui, PainterFontSaverSetFontKeepsTheSavedFont)
{
    QImage image(10, 10, QImage::Format_ARGB32);
    QPainter painter(&image);
    QFont base = painter.font();
    base.setPixelSize(11);
    painter.setFont(base);
    {
        QFont a = base, b = base;
        a.setPixelSize(17);
        b.setPixelSize(23);
        VltHelper::PainterFontSaver saver(&painter, a);
        EXPECT_EQ(painter.font().pixelSize(), 17);
        // Replacing the font through the saver must not replace the saved one. The sizes go 17,
        // then 23, and back to 11 at the end of the scope; saving again here would bring back 17.
        saver.setFont(b);
        EXPECT_EQ(painter.font().pixelSize(), 23);
    }
    EXPECT_EQ(painter.font().pixelSize(), 11);
    {
        VltHelper::PainterPenSaver pen(&painter, QColor(Qt::red), 3.0);
        EXPECT_EQ(painter.pen().capStyle(), Qt::SquareCap);
        EXPECT_EQ(painter.pen().joinStyle(), Qt::BevelJoin);
        EXPECT_EQ(painter.pen().widthF(), 3.0);
    }
    // A fresh painter's pen is 1 wide, so a width of 3 here would mean that the guard had not
    // restored it.
    EXPECT_NE(painter.pen().widthF(), 3.0);
}

// ---- QMenuX

// A drop-down panel with a line edit and a default button, in a QMenuX.
struct PanelMenu
{
    // The members below are created in declaration order and take the panel as parent, so it has
    // to come first.
    PopupWidget *panel = new PopupWidget;
    QLineEdit *edit = new QLineEdit(panel);
    QPushButton *hiddenDefault = new QPushButton("versteckt", panel);
    QPushButton *button = new QPushButton("OK", panel);
    std::unique_ptr<QMenuX> menu;

    PanelMenu()
    {
        auto *layout = new QVBoxLayout(panel);
        layout->addWidget(edit);
        layout->addWidget(hiddenDefault);
        layout->addWidget(button);
        // Outside a dialog several buttons can carry the default flag at once. This one comes
        // before the visible button among the panel's children, so a search that ignored
        // visibility would pick it.
        hiddenDefault->setDefault(true);
        hiddenDefault->hide();
        button->setDefault(true);
        menu.reset(createWidgetMenu(panel, nullptr));
    }
};

TEST(QMenuX, ReturnClicksTheVisibleDefaultButton)
{
    PanelMenu m;
    // Unlike exec(), popup() returns at once, so the test can go on sending events to the open
    // menu.
    m.menu->popup(QPoint(50, 50));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(m.menu.get()));
    QSignalSpy clicked(m.button, &QPushButton::clicked);
    QSignalSpy hiddenClicked(m.hiddenDefault, &QPushButton::clicked);
    QTest::keyClick(m.menu.get(), Qt::Key_Return);
    EXPECT_EQ(clicked.count(), 1);
    // Enter on the number pad arrives with KeypadModifier set. That flag must not count as a held
    // modifier, or the key would go to QMenu instead of the button.
    QTest::keyClick(m.menu.get(), Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_EQ(clicked.count(), 2);
    EXPECT_EQ(hiddenClicked.count(), 0);
    EXPECT_TRUE(m.menu->isVisible());
}

TEST(QMenuX, ReturnWithAModifierGoesToTheMenu)
{
    PanelMenu m;
    QAction *entry = m.menu->addAction("Eintrag");
    QSignalSpy triggered(entry, &QAction::triggered);
    QSignalSpy clicked(m.button, &QPushButton::clicked);
    m.menu->popup(QPoint(50, 50));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(m.menu.get()));
    for (Qt::KeyboardModifier mod : {Qt::ControlModifier, Qt::AltModifier, Qt::MetaModifier}) {
        // The current entry is set anew before each key press, since triggering an entry closes
        // the menu and drops the selection.
        m.menu->setActiveAction(entry);
        QTest::keyClick(m.menu.get(), Qt::Key_Return, mod);
    }
    // Opened again for the Shift press, because one of the presses above may have closed it.
    m.menu->popup(QPoint(50, 50));
    m.menu->setActiveAction(entry);
    QTest::keyClick(m.menu.get(), Qt::Key_Return, Qt::ShiftModifier);
    EXPECT_EQ(clicked.count(), 0);
    EXPECT_GE(triggered.count(), 1) << "QMenu handled the key: it triggered its current entry";
}

// Answers "Alt navigates the menu bar", so a plain QMenu closes on a bare Alt.
class AltNavigationStyle : public QProxyStyle
{
public:
    int styleHint(StyleHint hint, const QStyleOption *option, const QWidget *widget,
                  QStyleHintReturn *returnData) const override
    {
        if (hint == SH_MenuBar_AltKeyNavigation)
            return 1;
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

TEST(QMenuX, BareAltIsSwallowed)
{
    // A widget does not own the style set on it, so the style is declared first and outlives both
    // menus.
    AltNavigationStyle style;
    QMenu plain;
    plain.addAction("x");
    plain.setStyle(&style);
    plain.popup(QPoint(10, 10));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&plain));
    QTest::keyClick(&plain, Qt::Key_Alt, Qt::AltModifier);
    // Without this premise the second half would prove nothing: a menu that ignores Alt anyway
    // would stay open too.
    ASSERT_FALSE(plain.isVisible()) << "premise: the style makes QMenu close on Alt";

    PanelMenu m;
    m.menu->setStyle(&style);
    m.menu->popup(QPoint(10, 10));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(m.menu.get()));
    QTest::keyClick(m.menu.get(), Qt::Key_Alt, Qt::AltModifier);
    EXPECT_TRUE(m.menu->isVisible());
    m.menu->setStyle(nullptr);
}

TEST(QMenuX, ShowGivesTheFocusToTheFirstFocusableChild)
{
    PanelMenu m;
    m.menu->popup(QPoint(50, 50));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(m.menu.get()));
    // focusWidget() names the child chosen inside the menu even if the window system has not made
    // the menu the active window, so the check does not depend on activation.
    EXPECT_EQ(m.menu->focusWidget(), m.edit);
}

TEST(QMenuX, PressOnThePanelBackgroundKeepsTheMenuOpen)
{
    PanelMenu m;
    // The fixed size makes the panel roomy and the layout keeps a margin around its children; the
    // assertion below confirms that the point (2, 2) falls into that margin.
    m.panel->setFixedSize(200, 120);
    m.menu->popup(QPoint(50, 50));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(m.menu.get()));
    // A point of the panel that no child covers.
    QPoint background(2, 2);
    ASSERT_EQ(m.panel->childAt(background), nullptr);
    QTest::mouseClick(m.panel, Qt::LeftButton, {}, background);
    EXPECT_TRUE(m.menu->isVisible());

    // A plain widget lets the press through: the menu takes the click as a choice and closes.
    auto *plain = new QWidget;
    plain->setFixedSize(200, 120);
    std::unique_ptr<QMenuX> plainMenu(createWidgetMenu(plain, nullptr));
    plainMenu->popup(QPoint(50, 50));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(plainMenu.get()));
    QTest::mouseClick(plain, Qt::LeftButton, {}, background);
    EXPECT_FALSE(plainMenu->isVisible());
}

// Opens the menu near the bottom-right corner, grows its panel, shows it again
// with show() at the corner (QMenu's own popup placement does not run then).
QRect showGrownAtCorner(bool suppressEachShow)
{
    PanelMenu m;
    if (suppressEachShow)
        m.menu->suppressAdaptGeomOnEachVis();
    m.panel->setFixedSize(200, 150);
    // Five pixels from the corner there is no room for a menu of this size, so it can lie inside
    // the area only if it was moved.
    const QPoint corner = screenArea().bottomRight() - QPoint(5, 5);
    m.menu->popup(corner);
    if (!QTest::qWaitForWindowExposed(m.menu.get()))
        return QRect();
    const QRect first = m.menu->frameGeometry();
    EXPECT_TRUE(screenArea().contains(first)) << "first show";
    m.menu->hide();
    // The panel grows while the menu is hidden, so the position found for 200 x 150 no longer
    // suits the next show.
    m.panel->setFixedSize(300, 250);
    m.menu->move(corner);
    m.menu->show();
    // Runs the event loop briefly so that pending layout and move events are handled before the
    // geometry is read.
    QTest::qWait(20);
    return m.menu->frameGeometry();
}

TEST(QMenuX, FitsTheScreenOnEveryShowAfterItsContentGrew)
{
    const QRect g = showGrownAtCorner(false);
    EXPECT_TRUE(screenArea().contains(g)) << g.x() << "," << g.y() << " " << g.width() << "x" << g.height();
    // Rules out a fit reached by keeping the old 200 x 150 size: the menu must hold the grown
    // panel and still lie on the screen.
    EXPECT_GE(g.width(), 300);
    EXPECT_GE(g.height(), 250);
}

TEST(QMenuX, SuppressAdaptGeomOnEachVisFitsOnlyTheFirstShow)
{
    const QRect g = showGrownAtCorner(true);
    EXPECT_FALSE(screenArea().contains(g)) << "the second show stays where it was put";
}

// ---- error report

TEST(VltToolsErr, BoxTextInItsOwnContext)
{
    EXPECT_EQ(VltHelper::errBoxText("A::b - c"), QString("Bei der Ausführung des Programms ist ein Fehler "
                                                         "aufgetreten.\n\nA::b - c\n\nDas Programm wird beendet."));
}

TEST(VltToolsErrDeath, WithoutABoxTheTextGoesToStderrAndTheCodeIs1)
{
    using ::testing::HasSubstr;
    // The box's text, and no debug line of the foundation's report.
    EXPECT_EXIT(VltHelper::ERR("NoteLib::keyName - Invalid key"), ::testing::ExitedWithCode(1),
                ::testing::AllOf(HasSubstr("aufgetreten.\n\nNoteLib::keyName - Invalid key\n\nDas Programm wird"),
                                 ::testing::Not(HasSubstr("ERR:"))));
    // Called from a second thread, the report must still end the whole process with code 1, not
    // just that thread. If it returned, join() would let the statement finish and the death test
    // would fail.
    EXPECT_EXIT(
        {
            std::thread t([] { VltHelper::ERR("Claviature::paint - Bad range"); });
            t.join();
        },
        ::testing::ExitedWithCode(1), "Claviature::paint - Bad range");
}

} // namespace
