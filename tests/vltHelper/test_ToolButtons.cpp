// The keyboard-friendly tool buttons, the drop-down panels of button rows and the
// library's tool styles.
#include "vltHelper/DblToolButton.h"
#include "vltHelper/TabbedMenu.h"
#include "vltHelper/ToolBarMenu.h"
#include "vltHelper/ToolStyles.h"
#include "vltHelper/myActPanel.h"
#include "vltHelper/myToolButton.h"
#include "vltHelper/myWidgetAction.h"

#include <QApplication>
#include <QCursor>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QProxyStyle>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QStyleFactory>
#include <QStyleOption>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>
#include <gtest/gtest.h>
#include <qpa/qwindowsysteminterface.h>

#include <limits>
#include <memory>
#include <ostream>

using namespace VltHelper;

namespace {

void send(QWidget *w, QEvent::Type type)
{
    const QPoint at = w->rect().center();
    // The last button argument is what is still held down after the event: nothing for a release,
    // the left button for a press or a double click.
    QMouseEvent e(type, at, w->mapToGlobal(at), Qt::LeftButton,
                  type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &e);
}

// ---- DblToolButton

TEST(DblToolButton, DoubleClickIsOneClickAndOneDoubleClick)
{
    DblToolButton button;
    button.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&button));
    QSignalSpy clicked(&button, &QAbstractButton::clicked);
    QSignalSpy doubleClicked(&button, &DblToolButton::doubleClicked);
    // What the window system delivers for a double click.
    send(&button, QEvent::MouseButtonPress);
    send(&button, QEvent::MouseButtonRelease);
    // A double-click event takes the place of the second press. By default Qt treats it like a
    // press, and the release after it would emit clicked() a second time; here it must end in
    // doubleClicked() instead.
    send(&button, QEvent::MouseButtonDblClick);
    send(&button, QEvent::MouseButtonRelease);
    EXPECT_EQ(clicked.count(), 1);
    EXPECT_EQ(doubleClicked.count(), 1);
}

// ---- myToolButton

// Records whether a tool button reached the style with the focus state.
class FocusRecordingStyle : public QProxyStyle
{
public:
    FocusRecordingStyle()
        : QProxyStyle(QStyleFactory::create("Fusion"))
    {
    }
    // The flag is read from the option the button hands over, so it shows what the button asked
    // for and not what Fusion makes of it.
    void drawComplexControl(ComplexControl control, const QStyleOptionComplex *option, QPainter *painter,
                            const QWidget *widget) const override
    {
        if (control == CC_ToolButton)
            *lastHadFocus = (option->state & State_HasFocus) ? 1 : 0;
        QProxyStyle::drawComplexControl(control, option, painter, widget);
    }
    // drawComplexControl() is const, but the value behind the pointer can still be written. It
    // stays -1 until a tool button is painted, which tells "not painted" from "painted without
    // focus".
    std::shared_ptr<int> lastHadFocus = std::make_shared<int>(-1);
};

// A window with two rows of buttons and a line edit below them.
class ButtonRows : public ::testing::Test
{
protected:
    void SetUp() override
    {
        auto *layout = new QVBoxLayout(&window);
        top = new QToolBar(&window);
        for (int i = 0; i < 3; ++i)
            topButtons << addButton(top, QSize(40, 30));
        bottom = new QToolBar(&window);
        // A wide first button: the second one lies nearer to the top row's last one.
        bottomButtons << addButton(bottom, QSize(90, 30)) << addButton(bottom, QSize(40, 30));
        edit = new QLineEdit(&window);
        layout->addWidget(top);
        layout->addWidget(bottom);
        layout->addWidget(edit);
        window.show();
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        // The tests about the focus frame start from a window that shows none. If activating the
        // window had set the attribute, their first key would already act as the second.
        ASSERT_FALSE(window.testAttribute(Qt::WA_KeyboardFocusChange));
    }

    myToolButton *addButton(QToolBar *bar, QSize size)
    {
        auto *b = new myToolButton(bar);
        // Fixed sizes keep the distances between the rows independent of the style's own button
        // size.
        b->setFixedSize(size);
        bar->addWidget(b);
        return b;
    }

    void focus(QWidget *w)
    {
        // With the mouse as the reason, Qt does not set WA_KeyboardFocusChange, so taking the
        // focus leaves the window in the state the test chose.
        w->setFocus(Qt::MouseFocusReason);
        // A failure returns from this helper alone, not from the test that called it.
        ASSERT_EQ(QApplication::focusWidget(), w);
    }

    // Owns the tool bars, the buttons and the line edit through Qt's parent chain. The pointers
    // below are only for access.
    QWidget window;
    QToolBar *top = nullptr;
    QToolBar *bottom = nullptr;
    QLineEdit *edit = nullptr;
    QList<myToolButton *> topButtons;
    QList<myToolButton *> bottomButtons;
};

TEST_F(ButtonRows, FirstKeyShowsFocusSecondClicks)
{
    const Qt::Key keys[] = {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Space};
    for (Qt::Key key : keys) {
        // The previous round left the attribute set, and with it the first key of this round would
        // click at once.
        window.setAttribute(Qt::WA_KeyboardFocusChange, false);
        myToolButton *b = topButtons[1];
        FocusRecordingStyle style;
        // QWidget::setStyle() does not take ownership, so the local style must stay alive as long
        // as the button uses it. The last line of the loop puts the shared style back in time.
        b->setStyle(&style);
        focus(b);
        QSignalSpy clicked(b, &QAbstractButton::clicked);
        b->repaint();
        EXPECT_EQ(*style.lastHadFocus, 0) << "focused by the mouse: no frame";
        // The first key is used up by making the focus visible: it sets the window's attribute and
        // does not click. The same key then clicks, because the attribute is set.
        QTest::keyClick(b, key);
        EXPECT_EQ(clicked.count(), 0) << key;
        EXPECT_TRUE(window.testAttribute(Qt::WA_KeyboardFocusChange));
        b->repaint();
        EXPECT_EQ(*style.lastHadFocus, 1) << "the frame shows after the key";
        QTest::keyClick(b, key);
        EXPECT_EQ(clicked.count(), 1) << key;
        b->setStyle(myToolButtonStyle::instance());
    }
}

TEST_F(ButtonRows, KeyOpensInstantMenuUnlessAReceiverObjects)
{
    myToolButton *b = topButtons[0];
    QMenu menu;
    menu.addAction("eins");
    b->setMenu(&menu);
    b->setPopupMode(QToolButton::InstantPopup);
    int shown = 0;
    QObject::connect(&menu, &QMenu::aboutToShow, [&] {
        ++shown;
        // aboutToShow comes before the menu is open, so closing right here would be too early. The
        // timer fires once the event loop runs with the menu open, and keeps the test from waiting
        // there.
        QTimer::singleShot(0, &menu, &QMenu::close);
    });
    bool allow = false;
    int asked = 0;
    // The argument is a reference that arrives as true. A receiver sets it to false to keep the
    // menu shut, which the first key press tests and the second one lifts.
    QObject::connect(b, &myToolButton::si_menuPoppingUp, [&](bool &proceed) {
        ++asked;
        EXPECT_TRUE(proceed);
        proceed = allow;
    });
    // Set in advance, so that the first key acts instead of only showing the focus frame.
    window.setAttribute(Qt::WA_KeyboardFocusChange, true);
    focus(b);
    QSignalSpy clicked(b, &QAbstractButton::clicked);
    QTest::keyClick(b, Qt::Key_Return);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(shown, 0);
    allow = true;
    QTest::keyClick(b, Qt::Key_Return);
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(shown, 1);
    // Neither the refused nor the opened menu counts as a click.
    EXPECT_EQ(clicked.count(), 0);
}

TEST_F(ButtonRows, RightAndLeftStayAtTheEnds)
{
    focus(topButtons[0]);
    // Each step gives the key and the index of the button expected afterwards. Left at 0 and right
    // at 2 stay where they are, so the row does not wrap around.
    const std::pair<Qt::Key, int> steps[] = {{Qt::Key_Left, 0},  {Qt::Key_Right, 1}, {Qt::Key_Right, 2},
                                             {Qt::Key_Right, 2}, {Qt::Key_Left, 1},  {Qt::Key_Left, 0}};
    for (const auto &[key, expected] : steps) {
        // The key goes to whichever button the previous step left focused.
        QTest::keyClick(QApplication::focusWidget(), key);
        EXPECT_EQ(QApplication::focusWidget(), topButtons[expected]) << expected;
        EXPECT_TRUE(window.testAttribute(Qt::WA_KeyboardFocusChange));
    }
}

// The reachable button of the row nearest to the given one, found from the geometry.
QWidget *nearestIn(const QList<myToolButton *> &row, QWidget *from)
{
    QWidget *best = nullptr;
    qint64 bestDist = std::numeric_limits<qint64>::max();
    for (QWidget *w : row) {
        // The distance runs from centre to centre in global coordinates, because the buttons lie
        // in different tool bars and their local positions cannot be compared.
        const QPoint d = w->mapToGlobal(w->rect().center()) - from->mapToGlobal(from->rect().center());
        // The squared distance is enough to compare. It is computed in 64 bits so that large
        // coordinates do not overflow.
        const qint64 dist = qint64(d.x()) * d.x() + qint64(d.y()) * d.y();
        // With the strict comparison the first of two equally near buttons wins. An empty row
        // gives null.
        if (dist < bestDist) {
            bestDist = dist;
            best = w;
        }
    }
    return best;
}

TEST_F(ButtonRows, DownAndUpLandOnTheNearestButton)
{
    focus(topButtons[2]);
    QTest::keyClick(topButtons[2], Qt::Key_Down);
    EXPECT_TRUE(window.testAttribute(Qt::WA_KeyboardFocusChange));
    // Checks the layout itself before the navigation. Without spacing, the last top button has its
    // centre at 100 and the lower ones at 45 and 110, so the second is nearer by 10 against 55.
    ASSERT_EQ(nearestIn(bottomButtons, topButtons[2]), bottomButtons[1]);
    EXPECT_EQ(QApplication::focusWidget(), bottomButtons[1]);

    focus(topButtons[0]);
    QTest::keyClick(topButtons[0], Qt::Key_Down);
    EXPECT_EQ(QApplication::focusWidget(), bottomButtons[0]);

    // Up from the bottom row's first button: back to the top row's nearest.
    focus(bottomButtons[0]);
    QTest::keyClick(bottomButtons[0], Qt::Key_Up);
    // The expected button is computed and not fixed, since the spacing of the style shifts the
    // centres.
    EXPECT_EQ(QApplication::focusWidget(), nearestIn(topButtons, bottomButtons[0]));

    // Below the last row lies no tool bar: the next widget itself.
    focus(bottomButtons[1]);
    QTest::keyClick(bottomButtons[1], Qt::Key_Down);
    EXPECT_EQ(QApplication::focusWidget(), edit);
}

TEST_F(ButtonRows, OtherKeysGoToTheBase)
{
    focus(topButtons[1]);
    QTest::keyClick(topButtons[1], Qt::Key_A);
    EXPECT_EQ(QApplication::focusWidget(), topButtons[1]);
    // A key without a meaning for the button must not switch on the focus frame either.
    EXPECT_FALSE(window.testAttribute(Qt::WA_KeyboardFocusChange));
}

// ---- ToolBarMenu

TEST(ToolBarMenu, ConstructionAsListed)
{
    QToolButton owner;
    ToolBarMenu m(&owner, 2);
    TabbedMenu *menu = m.menu();
    ASSERT_NE(menu, nullptr);
    // Owner, menu, panel and rows form one parent chain, and the action hangs on the menu, so
    // deleting the menu takes the rest along.
    EXPECT_EQ(menu->parentWidget(), &owner);
    EXPECT_EQ(m.action()->parent(), menu);
    EXPECT_EQ(menu->actions(), QList<QAction *>{m.action()});
    myActPanel *panel = m.panel();
    EXPECT_EQ(panel->parentWidget(), menu);
    EXPECT_EQ(m.action()->defaultWidget(), panel);
    // Focus is handed down: from the menu to the panel, and from there to the row that
    // panelFocusWidget() names.
    EXPECT_EQ(menu->focusProxy(), panel);
    EXPECT_EQ(panel->focusPolicy(), Qt::StrongFocus);
    EXPECT_EQ(panel->sizePolicy(), QSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred));
    ASSERT_NE(panel->layout(), nullptr);
    EXPECT_EQ(panel->layout()->spacing(), 0);
    EXPECT_EQ(panel->layout()->contentsMargins(), QMargins());
    ASSERT_EQ(m.rowCount(), 2);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(m.row(i)->parentWidget(), panel);
        EXPECT_FALSE(m.row(i)->isFloatable());
        EXPECT_EQ(m.row(i)->focusPolicy(), Qt::StrongFocus);
        EXPECT_EQ(panel->layout()->itemAt(i)->widget(), m.row(i));
    }
    EXPECT_EQ(panel->panelFocusWidget(), m.row(0));
    // Indices on both sides of the valid range 0 to 1 give null and no access out of range.
    EXPECT_EQ(m.row(2), nullptr);
    EXPECT_EQ(m.row(-1), nullptr);
}

TEST(ToolBarMenu, AddButtonFillsRows)
{
    QToolButton owner;
    ToolBarMenu m(&owner, 2);
    auto *first = new myToolButton;
    // The two sizes differ so that the check below can tell which button decided. The first button
    // added sets the icon size for all rows, even for the row it is not in.
    first->setIconSize(QSize(30, 20));
    auto *second = new myToolButton;
    second->setIconSize(QSize(50, 50));
    auto *lower = new myToolButton;
    m.addButton(first, 0);
    m.addButton(second, 0);
    m.addButton(lower, 1);
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(m.row(i)->iconSize(), QSize(30, 20)) << "the first button's size";
    EXPECT_EQ(first->parentWidget(), m.row(0));
    EXPECT_EQ(lower->parentWidget(), m.row(1));
    EXPECT_EQ(first->minimumSize(), first->sizeHint());
    // The first button added to a row becomes its focus proxy. Later ones leave it alone, until
    // setRowFocusProxy() names another.
    EXPECT_EQ(m.row(0)->focusProxy(), first);
    EXPECT_EQ(m.row(1)->focusProxy(), lower);
    m.setRowFocusProxy(second, 0);
    EXPECT_EQ(m.row(0)->focusProxy(), second);

    // Rows that do not exist take nothing; a null widget is nothing.
    QWidget stays;
    // Has a parent of its own, so the test can see that a refused button is not moved.
    auto *stray = new myToolButton(&stays);
    m.addButton(stray, 2);
    m.addButton(stray, -1);
    m.addButton(nullptr, 0);
    m.setRowFocusProxy(stray, 5);
    EXPECT_EQ(stray->parentWidget(), &stays);
    QSignalSpy triggered(m.action(), &QAction::triggered);
    // A refused button must not be connected either: its click would otherwise trigger the menu's
    // action.
    stray->click();
    EXPECT_EQ(triggered.count(), 0);
}

TEST(ToolBarMenu, ExplicitIconSizeWins)
{
    QToolButton owner;
    ToolBarMenu m(&owner, 2);
    // Set before any button is added, so the rule that the first button decides no longer applies
    // and its 16 x 16 is ignored. Row 0 gets the size without holding a button.
    m.setIconSize(QSize(40, 40));
    auto *b = new myToolButton;
    b->setIconSize(QSize(16, 16));
    m.addButton(b, 1);
    EXPECT_EQ(m.row(0)->iconSize(), QSize(40, 40));
    EXPECT_EQ(m.row(1)->iconSize(), QSize(40, 40));
}

TEST(ToolBarMenu, WithoutRowsStaysHarmless)
{
    QToolButton owner;
    ToolBarMenu m(&owner, 0);
    // The owner is its parent and deletes it, since a menu without rows does not take it over.
    auto *b = new myToolButton(&owner);
    m.addButton(b, 0);
    m.setRowFocusProxy(b, 0);
    m.setIconSize(QSize(20, 20));
    EXPECT_EQ(m.panel()->panelFocusWidget(), nullptr);
    // An empty menu opens and closes.
    m.menu()->popup(QPoint(10, 10));
    QCoreApplication::processEvents();
    m.menu()->close();
    EXPECT_FALSE(m.menu()->isVisible());
}

TEST(ToolBarMenu, PanelWithoutFocusableChildFocusesItself)
{
    myActPanel panel;
    panel.setFocusPolicy(Qt::StrongFocus);
    // A plain label does not accept focus, so the panel finds no child to pass it to. The panel
    // owns the label.
    new QLabel("nur Text", &panel);
    QSignalSpy popup(&panel, &myActPanel::onPopup);
    panel.show();
    panel.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&panel));
    EXPECT_EQ(popup.count(), 1);
    EXPECT_EQ(QApplication::focusWidget(), &panel);
}

// An owner button in a window with its two-row panel, as the clef editor builds it.
class OpenPanel : public ::testing::Test
{
protected:
    void SetUp() override
    {
        owner = new myToolButton(&window);
        owner->setFixedSize(60, 30);
        window.resize(200, 100);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        // Needs the finished owner button, which becomes the parent of the menu.
        rows = std::make_unique<ToolBarMenu>(owner, 2);
        for (int i = 0; i < 3; ++i)
            top << addButton(0, QSize(30, 30));
        // The wide first button shifts the second one to the right, so that the nearest button
        // below the end of the top row is not simply the one with the same index.
        bottom << addButton(1, QSize(70, 30)) << addButton(1, QSize(30, 30));
        owner->setMenu(rows->menu());
        owner->setPopupMode(QToolButton::InstantPopup);
    }

    myToolButton *addButton(int row, QSize size)
    {
        auto *b = new myToolButton;
        b->setFixedSize(size);
        rows->addButton(b, row);
        return b;
    }

    void open()
    {
        // Opens at the lower left corner of the owner. popup() returns at once, where exec() would
        // wait for the menu to close.
        rows->menu()->popup(owner->mapToGlobal(QPoint(0, owner->height())));
        ASSERT_TRUE(QTest::qWaitForWindowExposed(rows->menu()));
        ASSERT_TRUE(rows->menu()->isVisible());
    }

    QWidget window;
    myToolButton *owner = nullptr;
    // Declared after the window and so destroyed before it, while the owner button still exists.
    std::unique_ptr<ToolBarMenu> rows;
    QList<myToolButton *> top;
    QList<myToolButton *> bottom;
};

TEST_F(OpenPanel, OpeningFocusesTheFirstRow)
{
    // Created before the menu opens, because the signal is emitted during opening.
    QSignalSpy popup(rows->panel(), &myActPanel::onPopup);
    open();
    EXPECT_EQ(popup.count(), 1);
    // The end of the focus chain: the menu passes the focus to the panel, the panel to row 0, and
    // row 0 to its focus proxy, the first button added.
    EXPECT_EQ(QApplication::focusWidget(), top[0]);
}

TEST_F(OpenPanel, ClickingAButtonClosesTheMenuAndNamesTheButton)
{
    open();
    QSignalSpy triggered(rows->action(), &QAction::triggered);
    QTest::mouseClick(bottom[1], Qt::LeftButton);
    EXPECT_FALSE(rows->menu()->isVisible());
    EXPECT_EQ(triggered.count(), 1);
    // The action is the same for all buttons. A receiver of triggered() learns from its data which
    // one was clicked, here stored as a QObject pointer.
    EXPECT_EQ(rows->action()->data().value<QObject *>(), bottom[1]);
}

TEST_F(OpenPanel, ReturnAndEnterTriggerHelpAsks)
{
    const Qt::Key keys[] = {Qt::Key_Return, Qt::Key_Enter};
    for (Qt::Key key : keys) {
        // The key closes the menu at the end of each round, so it has to be opened again.
        open();
        QSignalSpy triggered(rows->action(), &QAction::triggered);
        QTest::keyClick(rows->panel(), key);
        EXPECT_EQ(triggered.count(), 1) << key;
        EXPECT_FALSE(rows->menu()->isVisible()) << key;
    }
    open();
    QSignalSpy help(rows->panel(), &myActPanel::onHelp);
    // The help key depends on the platform, so it is looked up. The assertion below guards the
    // access to its first element.
    const QKeySequence helpKey(QKeySequence::HelpContents);
    ASSERT_FALSE(helpKey.isEmpty());
    // The sequence holds key and modifiers combined in one value. Masking separates them, because
    // keyClick() takes them as two arguments.
    QTest::keyClick(rows->panel(), Qt::Key(helpKey[0] & ~Qt::KeyboardModifierMask),
                    Qt::KeyboardModifiers(helpKey[0] & Qt::KeyboardModifierMask));
    EXPECT_EQ(help.count(), 1);
    // Asking for help leaves the menu open, unlike Return and Enter, so the test closes it itself.
    EXPECT_TRUE(rows->menu()->isVisible());
    rows->menu()->close();
}

TEST_F(OpenPanel, DownFromTheFirstRowLandsOnTheNearestButton)
{
    open();
    top[2]->setFocus();
    QTest::keyClick(top[2], Qt::Key_Down);
    // Without spacing, the centres are at 75 for the last top button and at 35 and 85 below it, so
    // the second is nearer by 10 against 40.
    ASSERT_EQ(nearestIn(bottom, top[2]), bottom[1]);
    EXPECT_EQ(QApplication::focusWidget(), bottom[1]);
    QTest::keyClick(bottom[1], Qt::Key_Up);
    EXPECT_EQ(QApplication::focusWidget(), nearestIn(top, bottom[1]));
    rows->menu()->close();
}

TEST_F(OpenPanel, LosingTheActivationClosesTheMenu)
{
    open();
    // Reporting the active state first shows that not just any state change closes the menu, and
    // makes the inactive state below a real change.
    QWindowSystemInterface::handleApplicationStateChanged(Qt::ApplicationActive);
    // The report may only be queued, so the queue is flushed before the menu is checked.
    QWindowSystemInterface::flushWindowSystemEvents();
    EXPECT_TRUE(rows->menu()->isVisible());
    QWindowSystemInterface::handleApplicationStateChanged(Qt::ApplicationInactive);
    QWindowSystemInterface::flushWindowSystemEvents();
    EXPECT_FALSE(rows->menu()->isVisible());
    // The application state is shared by all tests in the process, so it is set back to active for
    // those that follow.
    QWindowSystemInterface::handleApplicationStateChanged(Qt::ApplicationActive);
    QWindowSystemInterface::flushWindowSystemEvents();
}

TEST_F(OpenPanel, HoverFollowsThePointerWhenTheMenuOpensAndCloses)
{
    QCursor::setPos(owner->mapToGlobal(owner->rect().center()));
    open();
    EXPECT_TRUE(owner->underMouse()) << "the pointer is on the button";
    // A point inside the 200 x 100 window but outside the 60 x 30 owner button. The pointer moves
    // while the menu is open, so the button has to learn of it on closing.
    QCursor::setPos(window.mapToGlobal(QPoint(190, 90)));
    rows->menu()->close();
    EXPECT_FALSE(owner->underMouse());
}

// ---- styles

TEST(ToolStyles, ToolButtonStyleSetsSlidersAtAnyButton)
{
    myToolButtonStyle *style = myToolButtonStyle::instance();
    ASSERT_NE(style, nullptr);
    // 7 is the left, right and middle button combined: 1 + 2 + 4.
    EXPECT_EQ(style->styleHint(QStyle::SH_Slider_AbsoluteSetButtons), 7);
    // One example of a hint that the style passes on unchanged to its base.
    EXPECT_EQ(style->styleHint(QStyle::SH_ToolButton_PopupDelay),
              style->baseStyle()->styleHint(QStyle::SH_ToolButton_PopupDelay));
    myToolButton button;
    EXPECT_EQ(button.style(), style) << "every tool button shares the one instance";
}

TEST(ToolStyles, SymbolMenuIconsTwiceAsLarge)
{
    symbolMenuProxyStyle *style = symbolMenuProxyStyle::instance();
    const int base = style->baseStyle()->pixelMetric(QStyle::PM_SmallIconSize);
    EXPECT_EQ(style->pixelMetric(QStyle::PM_SmallIconSize), 2 * base);
    EXPECT_EQ(style->pixelMetric(QStyle::PM_ButtonMargin), style->baseStyle()->pixelMetric(QStyle::PM_ButtonMargin));

    QWidget large;
    QFont font = large.font();
    // Makes the text line taller than the base icon size, so that the font decides about the
    // result. The assertion below confirms it.
    font.setPixelSize(40);
    large.setFont(font);
    const int widgetHeight = large.fontMetrics().height();
    ASSERT_GT(widgetHeight, base);
    // The larger of icon size and line height is doubled: with a base of 16 and a line height of
    // 47 the result is 94.
    EXPECT_EQ(style->pixelMetric(QStyle::PM_SmallIconSize, nullptr, &large), 2 * widgetHeight);
    QStyleOption option;
    option.initFrom(&large);
    // The same answer without a widget: the font metrics then come from the option, which
    // initFrom() filled from the widget.
    EXPECT_EQ(style->pixelMetric(QStyle::PM_SmallIconSize, &option), 2 * widgetHeight);
}

TEST(ToolStyles, SymbolButtonsWiderByTheirHeight)
{
    SymbolButtonStyle *style = SymbolButtonStyle::instance();
    QPushButton button("Text");
    QStyleOptionButton option;
    option.initFrom(&button);
    const QSize contents(50, 20);
    const QSize base = style->baseStyle()->sizeFromContents(QStyle::CT_PushButton, &option, contents, &button);
    // The button's height is added to its width and the height stays: a base size of 80 x 26
    // becomes 106 x 26.
    EXPECT_EQ(style->sizeFromContents(QStyle::CT_PushButton, &option, contents, &button),
              QSize(base.width() + base.height(), base.height()));
    // Other kinds of contents keep the size of the base style, even when the widget passed in is a
    // push button.
    EXPECT_EQ(style->sizeFromContents(QStyle::CT_CheckBox, &option, contents, &button),
              style->baseStyle()->sizeFromContents(QStyle::CT_CheckBox, &option, contents, &button));
}

} // namespace
