// The icon manager (sizes, icons by name, program icon, cursors, the shared code's
// provider) and the program style built on it.
#include "IconManager.h"
#include "IncludeIcon.h"
#include "VltStyle.h"
#include "vltHelper/IconProvider.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QRegularExpression>
#include <QSet>
#include <QStyleFactory>
#include <QStyleOption>
#include <gtest/gtest.h>

#include "MessageCatcher.h"

using testing::marisco::MessageCatcher;

namespace {

// Checks the icon sizes first as pure arithmetic, then through a live manager, and last as the
// program style reports them. The static size functions get table rows and need no manager. The
// other icon tests create a manager that enters itself into a QPointer passed to its constructor
// and registers itself as the shared code's icon provider. That provider is global state, so each
// manager is deleted before its test ends, which also clears the pointer. The style tests compare
// against a plain instance of the same base style.
struct SizesCase
{
    qreal ratio;
    int normal, toolBar, largeToolBar, large;
};

class IconManagerSizes : public ::testing::TestWithParam<SizesCase>
{
};

TEST_P(IconManagerSizes, SnappedToTheArtwork)
{
    const SizesCase c = GetParam();
    const IconManager::IconSizes s = IconManager::iconSizesFor(16, c.ratio);
    EXPECT_EQ(s.normal, c.normal);
    EXPECT_EQ(s.toolBar, c.toolBar);
    EXPECT_EQ(s.largeToolBar, c.largeToolBar);
    EXPECT_EQ(s.large, c.large);
}

// The ratio changes only the toolbar size here: at 1.5, 21 logical pixels come to 31.5 device
// pixels, next to the 32 pixel step, while 20 would give 30.
INSTANTIATE_TEST_SUITE_P(IconManager, IconManagerSizes,
                         ::testing::Values(SizesCase{1.0, 16, 20, 24, 32}, SizesCase{1.5, 16, 21, 24, 32},
                                           SizesCase{2.0, 16, 20, 24, 32}));

TEST(IconManager, SnapIconSize)
{
    struct Row
    {
        int size;
        qreal ratio;
        int expected;
    };
    // Snapping works in device pixels and the result is divided back: 14 at ratio 2 is 28, which
    // snaps to 24 and returns 12; 20 at 1.5 is 30, snaps to 32 and returns 21. A size halfway
    // between two steps takes the smaller one, as 18, 22 and 28 show, and 10 is raised to 16.
    for (const Row r : {Row{10, 1, 16}, Row{18, 1, 16}, Row{19, 1, 20}, Row{22, 1, 20}, Row{23, 1, 24},
                        Row{28, 1, 24}, Row{29, 1, 32}, Row{31, 1, 32}, Row{40, 1, 40}, Row{20, 1.5, 21},
                        Row{14, 2, 12}, Row{11, 2, 10}})
        EXPECT_EQ(IconManager::snapIconSize(r.size, r.ratio), r.expected) << r.size << " at " << r.ratio;
}

TEST(IconManager, EntersItselfComputesSizesAndServesTheSharedCode)
{
    // Starts without a provider, so the one found below can only have been entered by this
    // manager's constructor.
    setIncludeIconProvider(nullptr);
    QPointer<IconManager> guard;
    QStringList messages;
    {
        MessageCatcher catcher;
        new IconManager(&guard);
        // Copied out because the catcher ends with this block; only messages from the construction
        // are wanted.
        messages = catcher.messages();
    }
    ASSERT_TRUE(guard);
    // The whole message must match, including the blanks before the commas that qDebug puts
    // between streamed items.
    EXPECT_TRUE(messages.contains("icon sizes (pix): normal = 16 , toolBar = 20 , largeToolBar = 24 , large = 32"))
        << messages.join("\n").toStdString();
    EXPECT_EQ(guard->normalIconSize(), QSize(16, 16));
    EXPECT_EQ(guard->largeIconSize(), QSize(32, 32));
    EXPECT_DOUBLE_EQ(guard->scaleFactor(), 1.0);
    EXPECT_EQ(includeIconProvider(), guard.data());
    // The shared code asks with bare names, while the icon folder carries these icons with the
    // prefix "incl-".
    for (const char *name : {"accept", "musicNote16", "musicKeyFl6", "musicRest0", "musicTriplet"}) {
        const QIcon icon = includeIcon(name);
        ASSERT_FALSE(icon.isNull()) << name;
        // The SVG renders at any size, not only at the built-in PNG's 32 pixels.
        EXPECT_EQ(icon.pixmap(64, 64).size(), QSize(64, 64)) << name;
    }
    // An unknown name gives a null icon on both ways in, not a substitute picture.
    EXPECT_TRUE(guard->icon("noSuchIcon").isNull());
    EXPECT_TRUE(includeIcon("noSuchIcon").isNull());
    delete guard;
    EXPECT_FALSE(guard);
    // The manager withdraws itself when deleted; otherwise the shared code would keep a dangling
    // pointer.
    EXPECT_EQ(includeIconProvider(), nullptr);
}

class IconManagerIcons : public ::testing::Test
{
protected:
    // The result of new is not assigned here: the constructor stores the object in the pointer it
    // is given.
    void SetUp() override { new IconManager(&manager); }
    void TearDown() override { delete manager; }
    QPointer<IconManager> manager;
};

// True as soon as one pixel is not fully transparent. A null pixmap becomes an image of height 0,
// so the loops don't run and the result is false.
bool paintsSomething(const QPixmap &pm)
{
    const QImage image = pm.toImage().convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) != 0)
                return true;
    return false;
}

TEST_F(IconManagerIcons, EveryIconOfTheFolderPaints)
{
    QSet<QString> names;
    // Strips the ending and an optional pixel size, so that all variants of an icon fall together:
    // "incl-musicNote32_20.png" becomes "incl-musicNote32", whose own digits stay because no
    // underscore precedes them.
    for (const QString &file : manager->iconProvider()->files())
        names.insert(QString(file).remove(QRegularExpression("(_\\d+)?\\.(svg|png)$")));
    // The program's icon names.
    for (const char *name :
         {"add", "arrowRight", "back", "beat", "beatMarkerBar", "beatMarkerBeat", "vltTrellune-full",
          "vltTrellune-light", "veltrano", "close", "closeHover", "config", "cursorToneCursor", "cursorToneTracking",
          "cursorToneTrackingCopy", "delete", "directionH", "directionV", "empty", "fileOpen", "fileOpen-black",
          "fileSave", "fileSave-black", "helpField", "incl-accept", "incl-musicKey0", "incl-musicKeyFl6",
          "incl-musicKeySh6", "incl-musicNote1", "incl-musicNote32", "incl-musicRest0", "incl-musicRest32",
          "incl-musicTriplet", "intensity", "intensity-black", "logoVeltranoSoftware-white", "moveDown", "moveUp",
          "popupArrow-gray", "popupArrow-grayTransp", "popupArrow-green", "popupArrow-greenTransp",
          "popupArrow-white", "popupArrow-whiteTransp", "popupArrowSmall-green", "qt", "redo", "reset",
          "soundMidiNotQuant", "soundMidiNotQuant-black", "soundMidiQuant", "soundMidiQuant-black",
          "soundMidiQuant-green", "soundMouse", "soundPlay", "soundPlay-green", "soundRecordBeats", "soundRewind",
          "soundRewind-green", "soundRewindLastPlay", "soundRewindLastPlay-green", "soundStop", "soundTest",
          "soundVolume", "soundVolume-green", "soundWave", "soundWave-green", "specCarpet", "staffInsertAbove",
          "staffInsertBelow", "startInfoHelp", "startInfoHelpPdf", "startInfoMyVlt", "startInfoPrg",
          "startInfoVideos", "tempo", "tempo-green", "tempoDown", "tempoUp", "tones", "transpose", "transposeDown",
          "transposeUp", "twoVoices", "undo", "warnField", "windowSplitH", "windowSplitV", "zoomIn", "zoomOut"})
        EXPECT_TRUE(names.contains(name)) << name;
    // Goes through the names found in the folder, so an icon missing from the list above is tested
    // too; the list in turn notices a file that has disappeared.
    for (const QString &name : names) {
        const QIcon icon = manager->icon(name);
        ASSERT_FALSE(icon.isNull()) << name.toStdString();
        // Checks both directions: "empty" must stay fully transparent and every other icon must
        // show something.
        EXPECT_EQ(paintsSomething(icon.pixmap(32, 32)), name != "empty") << name.toStdString();
    }
}

TEST_F(IconManagerIcons, PixelSizeVariants)
{
    const QStringList files = manager->iconProvider()->files();
    for (int size : {16, 20, 24, 32, 48, 64, 128, 256, 512, 1024})
        EXPECT_TRUE(files.contains(QString("vltTrellune-light_%1.png").arg(size))) << size;
    for (const char *file : {"veltrano_16.png", "veltrano_32.png", "warnField_20.png", "warnField_24.png",
                             "startInfoMyVlt_20.png", "startInfoMyVlt_24.png", "incl-musicNote16_20.png",
                             "incl-musicNote32_20.png"})
        EXPECT_TRUE(files.contains(file)) << file;
    const QIcon prg = manager->prgIcon();
    // Equal cache keys mean that both calls return the same icon data, not two icons loaded
    // separately.
    EXPECT_EQ(prg.cacheKey(), manager->icon("vltTrellune-light").cacheKey());
    EXPECT_TRUE(prg.availableSizes().contains(QSize(1024, 1024)));
    EXPECT_EQ(prg.actualSize(QSize(48, 48)), QSize(48, 48));
}

TEST_F(IconManagerIcons, Cursors)
{
    const QCursor tone = manager->cursorToneCursor();
    // The hot spot lies on the left edge at half the height of the 20 pixel picture.
    EXPECT_EQ(tone.hotSpot(), QPoint(0, 10));
    EXPECT_EQ(tone.pixmap().size(), QSize(20, 20));
    for (bool copy : {false, true}) {
        const QCursor tracking = manager->cursorToneTracking(copy);
        // Both variants share one hot spot, so switching between them does not shift the point the
        // cursor marks.
        EXPECT_EQ(tracking.hotSpot(), QPoint(0, 30));
        EXPECT_EQ(tracking.pixmap().size(), QSize(36, 50));
        EXPECT_TRUE(paintsSomething(tracking.pixmap()));
    }
    EXPECT_NE(manager->cursorToneTracking(true).pixmap().toImage(),
              manager->cursorToneTracking(false).pixmap().toImage());
}

TEST_F(IconManagerIcons, IconSizeForMetric)
{
    EXPECT_EQ(manager->iconSizeForMetric(QStyle::PM_ToolBarIconSize), 20);
    for (QStyle::PixelMetric m : {QStyle::PM_ListViewIconSize, QStyle::PM_SmallIconSize, QStyle::PM_TabBarIconSize,
                                  QStyle::PM_ButtonIconSize})
        EXPECT_EQ(manager->iconSizeForMetric(m), 16) << m;
    EXPECT_EQ(manager->iconSizeForMetric(QStyle::PM_LargeIconSize), 32);
    // -1 means the manager has no size of its own for this metric.
    EXPECT_EQ(manager->iconSizeForMetric(QStyle::PM_IconViewIconSize), -1);
    EXPECT_EQ(manager->iconSizeForMetric(QStyle::PM_ScrollBarExtent), -1);
}

// ---- program style

TEST(VltStyle, ReportsTheManagersSizes)
{
    QPointer<IconManager> manager;
    new IconManager(&manager);
    VltStyle style(manager);
    // A second, unwrapped instance of the base style, created by its object name, supplies the
    // values expected wherever the program style should change nothing.
    std::unique_ptr<QStyle> plain(QStyleFactory::create(style.baseStyle()->objectName()));
    ASSERT_TRUE(plain);
    for (QStyle::PixelMetric m : {QStyle::PM_ToolBarIconSize, QStyle::PM_ListViewIconSize, QStyle::PM_SmallIconSize,
                                  QStyle::PM_TabBarIconSize, QStyle::PM_ButtonIconSize, QStyle::PM_LargeIconSize})
        EXPECT_EQ(style.pixelMetric(m), manager->iconSizeForMetric(m)) << m;
    for (QStyle::PixelMetric m : {QStyle::PM_ScrollBarExtent, QStyle::PM_DefaultFrameWidth})
        EXPECT_EQ(style.pixelMetric(m), plain->pixelMetric(m)) << m;
    QStyleOptionMenuItem item;
    item.text = "x";
    item.menuItemType = QStyleOptionMenuItem::Normal;
    EXPECT_EQ(style.sizeFromContents(QStyle::CT_MenuItem, &item, QSize(40, 10), nullptr),
              plain->sizeFromContents(QStyle::CT_MenuItem, &item, QSize(40, 10), nullptr));
    delete manager;
    // A style that outlives the manager falls back to the base style.
    EXPECT_EQ(style.pixelMetric(QStyle::PM_ToolBarIconSize), plain->pixelMetric(QStyle::PM_ToolBarIconSize));
}

TEST(VltStyle, DisabledIconFadedOverTheWholePixmap)
{
    VltStyle style(nullptr);
    for (qreal ratio : {1.0, 2.0}) {
        // At ratio 2 the pixmap has 32 x 32 device pixels. The far corner checked below, (31, 31),
        // would stay opaque if only the logical 16 x 16 area were faded.
        QPixmap pm(QSize(16, 16) * ratio);
        pm.setDevicePixelRatio(ratio);
        pm.fill(QColor(0, 0, 255));
        const QPixmap faded = style.generatedIconPixmap(QIcon::Disabled, pm, nullptr);
        EXPECT_EQ(faded.size(), pm.size());
        EXPECT_EQ(faded.devicePixelRatioF(), ratio);
        const QImage image = faded.toImage().convertToFormat(QImage::Format_ARGB32);
        for (QPoint p : {QPoint(0, 0), QPoint(image.width() - 1, image.height() - 1)}) {
            // 0.3 * 255 is 76.5, so alpha values from 74 to 79 pass; the colour itself must not
            // change.
            EXPECT_NEAR(qAlpha(image.pixel(p)), 0.3 * 255, 3) << ratio;
            EXPECT_EQ(qBlue(image.pixel(p)), 255) << ratio;
        }
    }
    // A null pixmap comes back null, and modes such as Active return the picture unfaded.
    EXPECT_TRUE(style.generatedIconPixmap(QIcon::Disabled, QPixmap(), nullptr).isNull());
    QPixmap normal(8, 8);
    normal.fill(Qt::red);
    EXPECT_EQ(style.generatedIconPixmap(QIcon::Active, normal, nullptr).toImage().pixel(0, 0),
              normal.toImage().pixel(0, 0));
}

} // namespace
