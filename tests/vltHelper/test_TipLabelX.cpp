// The icon label, the tip fields and the tip window they open.
#include "vltHelper/IconLabel.h"
#include "vltHelper/TipHelpField.h"
#include "vltHelper/TipLabelX.h"
#include "vltHelper/TipTextIconField.h"

#include <QApplication>
#include <QCursor>
#include <QHelpEvent>
#include <QLabel>
#include <QScreen>
#include <QStyle>
#include <QTest>
#include <QWheelEvent>
#include <gtest/gtest.h>

#include <memory>

using namespace VltHelper;

namespace {

QRect screenRect()
{
    return QGuiApplication::primaryScreen()->geometry();
}

// Runs the event loop for up to 5 seconds, since the tip goes away through timers or deferred
// deletion and not inside the call that closes it.
bool waitForNoTip()
{
    return QTest::qWaitFor([] { return TipLabelX::instance() == nullptr; }, 5000);
}

// A visible field with the cursor over it, so the tip's leave check keeps it.
struct FieldUnderCursor
{
    std::unique_ptr<QWidget> field;
    FieldUnderCursor(QPoint topLeft = QPoint(100, 100))
        : field(std::make_unique<QLabel>("Feld"))
    {
        field->setGeometry(QRect(topLeft, QSize(60, 20)));
        field->show();
        // The point (10, 10) lies inside the 60 x 20 field. Without this the leave check would
        // close the tip while a test still looks at it.
        QCursor::setPos(field->mapToGlobal(QPoint(10, 10)));
    }
    ~FieldUnderCursor()
    {
        // The destructor body runs before the member is destroyed, so the tip goes while its field
        // still exists. It also leaves no tip to the next test; deleting null does nothing.
        delete TipLabelX::instance();
    }
};

// ---- IconLabel

QIcon colourIcon(QColor c)
{
    // Larger than the 16 and 8 pixels the tests ask for, because QIcon scales pixmaps down to a
    // requested size but not up.
    QPixmap p(32, 32);
    p.fill(c);
    return QIcon(p);
}

TEST(IconLabel, SizeAtLeastOnePixel)
{
    IconLabel label;
    const int side = label.style()->pixelMetric(QStyle::PM_ButtonIconSize, nullptr, &label);
    EXPECT_EQ(label.iconSize(), QSize(side, side));
    EXPECT_EQ(label.sizeHint(), label.iconSize());
    label.setIconSize(QSize(0, 0));
    EXPECT_EQ(label.iconSize(), QSize(1, 1));
    label.setIconSize(QSize(-4, 9));
    // Width and height are limited separately: -4 becomes 1 while the 9 stays.
    EXPECT_EQ(label.iconSize(), QSize(1, 9));
    EXPECT_EQ(label.sizePolicy().horizontalPolicy(), QSizePolicy::Fixed);
}

TEST(IconLabel, DisabledShowsTheDisabledPixmap)
{
    const QIcon icon = colourIcon(QColor(200, 0, 0));
    IconLabel label;
    label.setIconSize(QSize(16, 16));
    label.setIcon(icon);
    const QImage normal = icon.pixmap(QSize(16, 16), QIcon::Normal).toImage();
    const QImage disabled = icon.pixmap(QSize(16, 16), QIcon::Disabled).toImage();
    // If the style made both pixmaps look the same, the comparisons below would pass without
    // proving anything.
    ASSERT_NE(normal, disabled);
    EXPECT_EQ(label.pixmap().toImage(), normal);
    // setEnabled() notifies the label at once, so the new pixmap can be read without running the
    // event loop.
    label.setEnabled(false);
    EXPECT_EQ(label.pixmap().toImage(), disabled);
    label.setEnabled(true);
    EXPECT_EQ(label.pixmap().toImage(), normal);
}

TEST(IconLabel, PaintsBackgroundAndCentredIcon)
{
    IconLabel label;
    label.setIconSize(QSize(8, 8));
    label.setIcon(colourIcon(QColor(0, 0, 255)));
    label.setBackgrColor(QColor(0, 255, 0));
    // Larger than the icon on purpose, so that background is left around it to test.
    label.resize(20, 20);
    // In RGB32 the alpha of a pixel reads as opaque, as in the values from qRgb(), so the two can
    // be compared directly.
    const QImage image = label.grab().toImage().convertToFormat(QImage::Format_RGB32);
    // 8 x 8 centred in 20 x 20: (6, 6) to (13, 13).
    EXPECT_EQ(image.pixel(5, 5), qRgb(0, 255, 0));
    EXPECT_EQ(image.pixel(6, 6), qRgb(0, 0, 255));
    EXPECT_EQ(image.pixel(13, 13), qRgb(0, 0, 255));
    EXPECT_EQ(image.pixel(14, 14), qRgb(0, 255, 0));
}

// ---- TipHelpField, TipTextIconField

TEST(TipHelpField, ShownExactlyWithAHelpText)
{
    QWidget parent;
    auto *field = new TipHelpField(&parent);
    // isHidden() tells whether the field itself was hidden, which works although the parent window
    // is never shown. A new field counts as shown until a text is set.
    EXPECT_FALSE(field->isHidden());
    field->setHelpText("");
    EXPECT_TRUE(field->isHidden());
    field->setHelpText("abc");
    EXPECT_FALSE(field->isHidden());
    field->setHelpText("");
    EXPECT_TRUE(field->isHidden());

    QObject withText, without;
    withText.setProperty("helpText", "Hilfe");
    // This overload takes the text from the object's helpText property. An object without that
    // property acts like an empty text and hides the field.
    field->setHelpText(&withText);
    EXPECT_FALSE(field->isHidden());
    EXPECT_EQ(field->helpText(), "Hilfe");
    field->setHelpText(&without);
    EXPECT_TRUE(field->isHidden());
    // Makes the field visible again, so that the null object in the next step has something to
    // hide.
    field->setHelpText("abc");
    field->setHelpText(static_cast<QObject *>(nullptr));
    EXPECT_TRUE(field->isHidden());

    auto *hidden = new TipHelpField(&parent, false);
    EXPECT_TRUE(hidden->isHidden());
}

TEST(TipHelpField, ClickAndHoverShowItsTip)
{
    FieldUnderCursor place;
    auto *field = new TipHelpField(place.field.get());
    // Covers the cursor position (10, 10) set by FieldUnderCursor, so the cursor is over this
    // child as well and the leave check keeps its tip.
    field->setGeometry(0, 0, 16, 16);
    field->setHelpText("Hilfe zum Feld");
    QTest::mouseClick(field, Qt::LeftButton, {}, QPoint(5, 5));
    ASSERT_NE(TipLabelX::instance(), nullptr);
    EXPECT_EQ(TipLabelX::instance()->text(), "Hilfe zum Feld");
    EXPECT_EQ(TipLabelX::instance()->tipWidget(), field);
    // Removes the tip of the click, so that the one found below can come only from the hover
    // event.
    delete TipLabelX::instance();

    // Sending the help event directly spares the wait for the hover delay.
    QHelpEvent hover(QEvent::ToolTip, QPoint(5, 5), field->mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(field, &hover);
    ASSERT_NE(TipLabelX::instance(), nullptr);
    EXPECT_EQ(TipLabelX::instance()->text(), "Hilfe zum Feld");
}

TEST(TipTextIconField, PartsShownByContentAndTipOnClick)
{
    FieldUnderCursor place;
    auto *field = new TipTextIconField(place.field.get());
    EXPECT_TRUE(field->textLabel()->isHidden());
    EXPECT_TRUE(field->iconLabel()->isHidden());
    field->setText("<b>Details</b>");
    field->setIcon(colourIcon(Qt::red));
    EXPECT_FALSE(field->textLabel()->isHidden());
    EXPECT_FALSE(field->iconLabel()->isHidden());
    // Clicks on the text must pass through the label to the field, which opens the tip.
    EXPECT_TRUE(field->textLabel()->testAttribute(Qt::WA_TransparentForMouseEvents));

    QTest::mouseClick(field, Qt::LeftButton, {}, QPoint(2, 2));
    EXPECT_EQ(TipLabelX::instance(), nullptr) << "no tip text, no tip";
    field->setTipText("Lange <i>Erklärung</i>");
    QTest::mouseClick(field, Qt::LeftButton, {}, QPoint(2, 2));
    ASSERT_NE(TipLabelX::instance(), nullptr);
    EXPECT_TRUE(TipLabelX::instance()->wordWrap()) << "rich text wraps";
    field->setText("");
    EXPECT_TRUE(field->textLabel()->isHidden());
}

// ---- TipLabelX

TEST(TipLabelX, OneTipThatStaysOrMoves)
{
    FieldUnderCursor place;
    QWidget *w = place.field.get();
    TipLabelX::showTip(QPoint(100, 100), "kurz", w);
    TipLabelX *tip = TipLabelX::instance();
    ASSERT_NE(tip, nullptr);
    EXPECT_TRUE(tip->isVisible());
    EXPECT_EQ(tip->objectName(), "qtooltip_label");
    const QPoint first = tip->pos();
    // The tip opens at the given point plus (2, 16), so (100, 100) leads to (102, 116). The two
    // deviations together may reach 4 pixels.
    EXPECT_LE((first - QPoint(102, 116)).manhattanLength(), 4) << "2 right and 16 below, give or take the frame";
    const QSize smallSize = tip->size();

    TipLabelX::showTip(QPoint(300, 200), "kurz", w);
    EXPECT_EQ(TipLabelX::instance(), tip);
    EXPECT_EQ(tip->pos(), first) << "same text, same widget: stays put";

    // A new text for the same widget reuses the window but resizes and moves it: (300, 200)
    // becomes (302, 216).
    TipLabelX::showTip(QPoint(300, 200), "ein deutlich längerer Text für den Tipp", w);
    EXPECT_EQ(TipLabelX::instance(), tip) << "the same window";
    EXPECT_EQ(tip->pos(), QPoint(302, 216));
    EXPECT_GT(tip->width(), smallSize.width());

    QLabel other("anderes Feld");
    // Here the text stays and the widget changes. That is enough to move the tip.
    TipLabelX::showTip(QPoint(50, 50), "ein deutlich längerer Text für den Tipp", &other);
    EXPECT_EQ(TipLabelX::instance(), tip);
    EXPECT_EQ(tip->tipWidget(), &other);
    EXPECT_EQ(tip->pos(), QPoint(52, 66));
    // Detached from other, the tip survives that label's destructor and is deleted by place, which
    // is destroyed later.
    tip->setParent(nullptr); // other dies first
}

TEST(TipLabelX, ExpiryGrowsWithTheText)
{
    EXPECT_EQ(TipLabelX::expiryMsForLength(100), 10000);
    // Beyond 100 characters each one adds 40 ms: 10000 + 50 * 40 = 12000. Shorter texts stay at
    // 10000.
    EXPECT_EQ(TipLabelX::expiryMsForLength(150), 12000);
    EXPECT_EQ(TipLabelX::expiryMsForLength(0), 10000);
    // 53686841 characters above 100 give 2147473640, and 10000 more make 2147483640, just below
    // INT_MAX at 2147483647. One more character would pass it, so the result is held at INT_MAX.
    EXPECT_EQ(TipLabelX::expiryMsForLength(53686941), 2147483640) << "the last length below the limit";
    EXPECT_EQ(TipLabelX::expiryMsForLength(53686942), INT_MAX);
    EXPECT_EQ(TipLabelX::expiryMsForLength(INT_MAX), INT_MAX) << "never overflows";

    FieldUnderCursor place;
    TipLabelX::showTip(QPoint(100, 100), QString(150, 'x'), place.field.get());
    ASSERT_NE(TipLabelX::instance(), nullptr);
    EXPECT_EQ(TipLabelX::instance()->expiryMs(), 12000);
    TipLabelX::showTip(QPoint(100, 100), "<b>" + QString(100, 'x') + "</b>", place.field.get());
    // The tags <b> and </b> add 7 characters to the 100, which gives 10280 ms.
    EXPECT_EQ(TipLabelX::instance()->expiryMs(), 10000 + 40 * 7) << "markup counts";
}

TEST(TipLabelX, NearTheBottomRightCornerItOpensAboveLeft)
{
    const QRect screen = screenRect();
    const QPoint corner = screen.bottomRight() - QPoint(5, 5);
    // The field is 60 x 20, so with this top left its last pixel falls exactly on the corner
    // point.
    FieldUnderCursor place(corner - QPoint(59, 19));
    TipLabelX::showTip(corner, "Ein Tipp nahe der Ecke des Bildschirms", place.field.get());
    TipLabelX *tip = TipLabelX::instance();
    ASSERT_NE(tip, nullptr);
    const QRect g = tip->frameGeometry();
    // The usual offset of 16 would put the tip's top 11 pixels below the screen's last row, so it
    // has to open on the other side of the point, frame included.
    EXPECT_TRUE(screen.contains(g));
    EXPECT_LT(g.right(), corner.x());
    EXPECT_LT(g.bottom(), corner.y());
}

TEST(TipLabelX, PressInsideKeepsItPressBesideCloses)
{
    FieldUnderCursor place;
    TipLabelX::showTip(QPoint(100, 100), "Tipp", place.field.get());
    TipLabelX *tip = TipLabelX::instance();
    ASSERT_NE(tip, nullptr);
    QTest::mousePress(tip, Qt::LeftButton, {}, tip->rect().center());
    QTest::mouseRelease(tip, Qt::LeftButton, {}, tip->rect().center());
    // Gives a deferred close the time to happen; without the wait, the check could pass too early.
    QTest::qWait(20);
    EXPECT_EQ(TipLabelX::instance(), tip);
    EXPECT_TRUE(tip->isVisible());

    // The coordinates are relative to the tip, so (-5, -5) lies outside its upper left corner
    // although the event is delivered to the tip.
    QTest::mousePress(tip, Qt::LeftButton, {}, QPoint(-5, -5));
    EXPECT_TRUE(waitForNoTip());
}

TEST(TipLabelX, WheelClosesIt)
{
    FieldUnderCursor place;
    TipLabelX::showTip(QPoint(100, 100), "Tipp", place.field.get());
    TipLabelX *tip = TipLabelX::instance();
    ASSERT_NE(tip, nullptr);
    // While a popup is open the window system's wheel events reach the popup, here
    // at a point inside the tip.
    QWheelEvent wheel(QPointF(2, 2), tip->mapToGlobal(QPoint(2, 2)), QPoint(), QPoint(0, 120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    // A press at an inner point keeps the tip, but a wheel turn closes it even there.
    QApplication::sendEvent(tip, &wheel);
    EXPECT_TRUE(waitForNoTip());
}

TEST(TipLabelX, EmptyTextClosesItSoon)
{
    FieldUnderCursor place;
    TipLabelX::showTip(QPoint(100, 100), "Tipp", place.field.get());
    ASSERT_NE(TipLabelX::instance(), nullptr);
    // An empty text opens nothing. It asks the present tip to close, which happens after a short
    // delay, so the tip still exists in the next line.
    TipLabelX::showTip(QPoint(100, 100), "", place.field.get());
    EXPECT_NE(TipLabelX::instance(), nullptr) << "not at once";
    EXPECT_TRUE(waitForNoTip());
}

TEST(TipLabelX, LeaveCheckClosesItWhenTheCursorIsElsewhere)
{
    FieldUnderCursor place;
    TipLabelX::showTip(QPoint(100, 100), "Tipp", place.field.get());
    ASSERT_NE(TipLabelX::instance(), nullptr);
    QTest::qWait(1200);
    EXPECT_NE(TipLabelX::instance(), nullptr) << "the cursor is over the field";
    // Near the far corner of the screen, well away from the field at (100, 100). No event is sent
    // to the tip, so it has to notice the move itself.
    QCursor::setPos(screenRect().bottomRight() - QPoint(2, 2));
    EXPECT_TRUE(waitForNoTip());
}

} // namespace
