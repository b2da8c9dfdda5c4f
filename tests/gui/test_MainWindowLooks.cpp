// What a user sees of the main window as the program builds it (its style, style
// sheet and icons): every text reads against what lies behind it, every icon the
// window asks for shows something, and no wrapped text is cut off.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QHash>
#include <QLabel>
#include <QListWidget>
#include <QTest>

#include <cmath>

#include "GuiFixture.h"
#include "gui/MainWindow.h"
#include "gui/StartSideBar.h"
#include "vltHelper/IconLabel.h"

namespace {

// Relative luminance and contrast ratio as the common accessibility rule defines them.
double luminance(QRgb rgb)
{
    auto channel = [](int v) {
        const double c = v / 255.0;
        return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(qRed(rgb)) + 0.7152 * channel(qGreen(rgb)) + 0.0722 * channel(qBlue(rgb));
}

double contrast(QRgb a, QRgb b)
{
    const double la = luminance(a), lb = luminance(b);
    return (qMax(la, lb) + 0.05) / (qMin(la, lb) + 0.05);
}

// The contrast of what is drawn in the area against its most frequent colour,
// taken as the ground: the strongest pixel is the core of a glyph.
double textContrast(const QImage &shot, const QRect &area, QRgb *groundOut = nullptr)
{
    QHash<QRgb, int> counts;
    const QRect r = area.intersected(shot.rect());
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            ++counts[shot.pixel(x, y) | 0xff000000u];
    QRgb ground = 0;
    int most = -1;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        if (it.value() > most) {
            most = it.value();
            ground = it.key();
        }
    double best = 1;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        best = qMax(best, contrast(it.key(), ground));
    if (groundOut)
        *groundOut = ground;
    return best;
}

class MainWindowLooks : public guiTest::GuiFixture
{
protected:
    // At the size of a large screen, or (an empty size) as the window first comes up.
    QImage shownWindow(const QSize &size = QSize(1600, 1000))
    {
        MainWindow *w = gui->mainWindow();
        if (!size.isEmpty())
            w->resize(size);
        w->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(w));
        QApplication::processEvents();
        return w->grab().toImage().convertToFormat(QImage::Format_RGB32);
    }
    QRect inWindow(const QWidget *widget, const QRect &r) const
    {
        return QRect(widget->mapTo(gui->mainWindow(), r.topLeft()), r.size());
    }
};

TEST_F(MainWindowLooks, EveryTextReadsAgainstItsGround)
{
    const QImage shot = shownWindow();
    ASSERT_EQ(shot.devicePixelRatio(), 1.0);
    int checked = 0;
    for (QWidget *widget : gui->mainWindow()->findChildren<QWidget *>()) {
        if (!widget->isVisibleTo(gui->mainWindow()) || !widget->isEnabled() || widget->width() < 4)
            continue;
        QString text;
        if (auto *label = qobject_cast<QLabel *>(widget))
            text = label->text();
        else if (auto *button = qobject_cast<QAbstractButton *>(widget))
            text = button->text();
        if (!text.trimmed().isEmpty()) {
            QRgb ground;
            const double ratio = textContrast(shot, inWindow(widget, widget->contentsRect()), &ground);
            EXPECT_GE(ratio, 4.5) << widget->objectName().toStdString() << " \"" << text.toStdString()
                                  << "\" on #" << QString::number(ground & 0xffffff, 16).toStdString();
            ++checked;
        }
        if (auto *list = qobject_cast<QListWidget *>(widget)) {
            for (int i = 0; i < list->count(); ++i) {
                const QRect item = list->visualItemRect(list->item(i));
                const double ratio = textContrast(shot, inWindow(list->viewport(), item));
                EXPECT_GE(ratio, 4.5) << list->objectName().toStdString() << " item "
                                      << list->item(i)->text().toStdString();
                ++checked;
            }
        }
    }
    // The side bar's headings and links, the work area's buttons, heading and recent files.
    EXPECT_GT(checked, 10);
}

TEST_F(MainWindowLooks, EveryIconShowsSomething)
{
    const QImage shot = shownWindow();
    int icons = 0;
    // The side bar's information links name an icon each; so do the work area's
    // open and save buttons.
    for (auto *label : gui->mainWindow()->findChildren<VltHelper::IconLabel *>()) {
        if (!label->isVisibleTo(gui->mainWindow()))
            continue;
        EXPECT_FALSE(label->icon().isNull()) << label->objectName().toStdString();
        // Drawn so that it stands out from the side bar.
        EXPECT_GE(textContrast(shot, inWindow(label, label->rect())), 3.0) << label->objectName().toStdString();
        ++icons;
    }
    EXPECT_EQ(icons, 5);
    for (const char *name : {"buDocAction0", "buDocAction2"}) {
        auto *button = gui->mainWindow()->findChild<QAbstractButton *>(name);
        ASSERT_TRUE(button) << name;
        EXPECT_FALSE(button->icon().isNull()) << name;
    }
}

TEST_F(MainWindowLooks, WrappedTextsGetTheHeightTheyNeed)
{
    shownWindow(QSize());
    int wrapped = 0;
    for (auto *label : gui->mainWindow()->findChildren<QLabel *>()) {
        if (!label->wordWrap() || !label->isVisibleTo(gui->mainWindow()) || label->text().isEmpty())
            continue;
        EXPECT_GE(label->contentsRect().height(), label->heightForWidth(label->width()) -
                                                       (label->height() - label->contentsRect().height()))
            << label->objectName().toStdString();
        ++wrapped;
    }
    EXPECT_GT(wrapped, 0);
}

} // namespace
