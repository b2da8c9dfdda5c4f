// Icons by base name from a folder made at test time: which file answers which
// size, name matching, the cache, grey pixmaps, the stream form and damaged files.
#include "vltHelper/IconProvider.h"
#include "vltHelper/MyIconEngine.h"

#include <QBuffer>
#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

#include "MessageCatcher.h"

#include "TestSupport.h"

using VltHelper::MyIconEngine;
using testing::marisco::makeTempDir;

using testing::marisco::MessageCatcher;

namespace {

// One pure colour for each file, so a single pixel tells which file an icon was drawn from.
const QRgb RED = qRgb(255, 0, 0), GREEN = qRgb(0, 255, 0), BLUE = qRgb(0, 0, 255);

// The rectangle fills the whole view box, so the colour is found at the centre whatever size is
// rendered.
void writeSvg(const QString &path, const char *colour)
{
    QFile f(path);
    // ASSERT_TRUE returns from the function, so it compiles only because the helper returns void.
    // It ends this helper and marks the test as failed, but the calling test goes on.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"32\" height=\"32\" viewBox=\"0 0 32 32\">"
                       "<rect x=\"0\" y=\"0\" width=\"32\" height=\"32\" fill=\"")
            + colour + "\"/></svg>\n");
}

void writePng(const QString &path, int size, QRgb colour)
{
    QImage image(size, size, QImage::Format_ARGB32);
    image.fill(colour);
    ASSERT_TRUE(image.save(path, "PNG"));
}

// Reads in the pixels of the image, so it works for any pixmap that is not null.
QRgb centre(const QPixmap &pixmap)
{
    const QImage image = pixmap.toImage();
    return image.pixel(image.width() / 2, image.height() / 2);
}

// play.svg in red, play_16.png in green, play_32.png in blue.
class IconProvider : public ::testing::Test
{
protected:
    void SetUp() override
    {
        dir = makeTempDir("icons");
        writeSvg(dir + "/play.svg", "#ff0000");
        writePng(dir + "/play_16.png", 16, GREEN);
        writePng(dir + "/play_32.png", 32, BLUE);
        provider.setFolder(dir);
    }
    QString dir;
    // The fixture has the same name as the class it tests and hides it inside this namespace, so
    // the class needs its namespace in front here and in the tests below.
    VltHelper::IconProvider provider;
};

struct SizeCase
{
    QSize request;
    QRgb colour;
};

// The fixture already derives from ::testing::Test, so the parameter is added through
// WithParamInterface; TestWithParam would bring in Test a second time.
class IconProviderSizes : public IconProvider, public ::testing::WithParamInterface<SizeCase>
{
};

TEST_P(IconProviderSizes, ExactBitmapElseScalable)
{
    const QIcon icon = provider.icon("play");
    ASSERT_FALSE(icon.isNull());
    EXPECT_EQ(centre(icon.pixmap(GetParam().request)), GetParam().colour);
}

// 16 and 32 have a bitmap of their own, while 24 and 48 fall back to the drawing. A request of
// 32x24 is answered by the 32 pixel bitmap, though only its width matches.
INSTANTIATE_TEST_SUITE_P(IconProvider, IconProviderSizes,
                         ::testing::Values(SizeCase{{16, 16}, GREEN}, SizeCase{{24, 24}, RED},
                                           SizeCase{{32, 24}, BLUE}, SizeCase{{32, 32}, BLUE},
                                           SizeCase{{48, 48}, RED}));

TEST_F(IconProvider, ActualSizeOfAMatchingBitmapIsItsOwn)
{
    const QIcon icon = provider.icon("play");
    // The bitmap answers with its own 32x32 and is not fitted into the requested 32x24. For 24x24
    // the drawing takes on the requested size.
    EXPECT_EQ(icon.actualSize(QSize(32, 24)), QSize(32, 32));
    EXPECT_EQ(icon.actualSize(QSize(16, 16)), QSize(16, 16));
    EXPECT_EQ(icon.actualSize(QSize(24, 24)), QSize(24, 24));
}

TEST_F(IconProvider, OnlyASmallBitmapAnswersLargeRequests)
{
    // This folder and the provider below hide the fixture's members, so play.svg is not among the
    // files here. With nothing else to choose from, the 16 pixel bitmap has to answer even for 64.
    const QString dir = makeTempDir("icons-small");
    writePng(dir + "/play_16.png", 16, GREEN);
    VltHelper::IconProvider provider;
    provider.setFolder(dir);
    const QPixmap pm = provider.icon("play").pixmap(64, 64);
    ASSERT_FALSE(pm.isNull());
    EXPECT_EQ(centre(pm), GREEN);
}

TEST_F(IconProvider, NameMatching)
{
    const QString dir = makeTempDir("icons-names");
    // Written in capitals to show that case doesn't count: the name "play" must find this file
    // too.
    writeSvg(dir + "/PLAY.SVG", "#ff0000");
    writePng(dir + "/play_small.png", 8, GREEN);
    writePng(dir + "/player.png", 12, BLUE);
    ASSERT_TRUE(QDir(dir).mkdir("sub"));
    writePng(dir + "/sub/play_48.png", 48, BLUE);
    VltHelper::IconProvider provider;
    provider.setFolder(dir);
    // The names are relative to the folder, keep their case and include the files of sub-folders.
    EXPECT_EQ(provider.files(), QStringList({"PLAY.SVG", "play_small.png", "player.png", "sub/play_48.png"}));

    // The distinct bitmap sizes show which files were taken: 8 for play_small.png, where an
    // underscore follows the name, but not 12 for player.png, which merely begins with the same
    // letters, nor 48 from the sub-folder.
    const QList<QSize> sizes = provider.icon("play").availableSizes();
    EXPECT_TRUE(sizes.contains(QSize(8, 8)));
    EXPECT_FALSE(sizes.contains(QSize(12, 12)));
    EXPECT_FALSE(sizes.contains(QSize(48, 48)));
    // No bitmap has 20 pixels, so red proves that PLAY.SVG belongs to the icon.
    EXPECT_EQ(centre(provider.icon("play").pixmap(20, 20)), RED);
    // A sub-folder file only with its path.
    EXPECT_EQ(provider.icon("sub/play").availableSizes(), QList<QSize>({QSize(48, 48)}));
    EXPECT_EQ(provider.icon("player").availableSizes(), QList<QSize>({QSize(12, 12)}));
}

TEST_F(IconProvider, NameWithoutFilesWarnsEveryTimeAndGivesNull)
{
    MessageCatcher catcher;
    EXPECT_TRUE(provider.icon("nothing").isNull());
    // Asked twice because the failed search must not silence the next one: two equal warnings are
    // expected.
    EXPECT_TRUE(provider.icon("nothing").isNull());
    const QString warning = "IconProvider::icon - Warning: no files found for icon name 'nothing'";
    EXPECT_EQ(catcher.messages(), QStringList({warning, warning}));
}

TEST_F(IconProvider, EmptyNameOrNoFolderGivesNullSilently)
{
    MessageCatcher catcher;
    // With no files at all there is no warning, unlike for an unknown name in a folder that has
    // other files.
    VltHelper::IconProvider noFolder;
    EXPECT_TRUE(noFolder.icon("play").isNull());
    VltHelper::IconProvider emptyFolder;
    emptyFolder.setFolder(makeTempDir("icons-empty"));
    EXPECT_TRUE(emptyFolder.icon("play").isNull());
    EXPECT_TRUE(emptyFolder.icon("").isNull());
    EXPECT_TRUE(catcher.messages().isEmpty()) << catcher.messages().join("\n").toStdString();
}

TEST_F(IconProvider, CacheKeptForTheSameFolderAndDroppedForAnother)
{
    // QIcon::cacheKey identifies the contents of an icon, so equal keys mean that no new icon was
    // built.
    const qint64 key = provider.icon("play").cacheKey();
    EXPECT_EQ(provider.icon("play").cacheKey(), key);
    provider.setFolder(dir);
    EXPECT_EQ(provider.icon("play").cacheKey(), key);

    const QString other = makeTempDir("icons-other");
    writePng(other + "/play.png", 16, RED);
    provider.setFolder(other);
    EXPECT_EQ(provider.files(), QStringList({"play.png"}));
    EXPECT_EQ(centre(provider.icon("play").pixmap(16, 16)), RED);
    provider.setFolder(dir);
    // The visit to the other folder dropped the cached icon. Coming back builds a new one, so its
    // key differs even though the files are the same.
    EXPECT_NE(provider.icon("play").cacheKey(), key);
}

// Damaged files: a truncated PNG, text named .svg, a link to nothing, a link loop.
TEST_F(IconProvider, DamagedFilesPaintNothing)
{
    const QString dir = makeTempDir("icons-bad");
    writePng(dir + "/bad_16.png", 16, GREEN);
    QFile png(dir + "/bad_16.png");
    ASSERT_TRUE(png.open(QIODevice::ReadWrite));
    // Half of the file keeps the PNG header, so it still looks like a PNG until its pixels are
    // read.
    ASSERT_TRUE(png.resize(png.size() / 2));
    png.close();
    QFile text(dir + "/bad.svg");
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("this is not a drawing\n");
    text.close();
    // The target is never created, so the link leads nowhere.
    ASSERT_TRUE(QFile::link(dir + "/gone.png", dir + "/bad_24.png"));
    ASSERT_TRUE(QDir(dir).mkdir("sub"));
    // This link inside sub leads back to the folder itself. A search that followed it would find
    // the same files again and again; the limit of 10 below would show that.
    ASSERT_TRUE(QFile::link(dir, dir + "/sub/loop"));

    VltHelper::IconProvider provider;
    provider.setFolder(dir);
    EXPECT_LT(provider.files().size(), 10);
    const QIcon icon = provider.icon("bad");
    // Each size asks for another damaged file: 16 for the truncated bitmap, 24 for the dead link,
    // and 32, which has no bitmap, for the text named .svg.
    for (int size : {16, 24, 32}) {
        QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
        // A new QImage is not initialised, so without this the alpha check would read random
        // pixels.
        image.fill(Qt::transparent);
        QPainter painter(&image);
        icon.paint(&painter, image.rect());
        painter.end();
        // Looks at all pixels and not just the centre, because a half decoded bitmap could show in
        // some rows only.
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x)
                ASSERT_EQ(qAlpha(image.pixel(x, y)), 0) << size;
    }
}

// ---- engine

TEST(MyIconEngine, HighDpiPixmapsAttributeRestored)
{
    const QString dir = makeTempDir("engine-attr");
    writePng(dir + "/p.png", 16, GREEN);
    // The attribute belongs to the whole application, so the engine has to put back what it found,
    // be it set or not. Both starting values are needed to tell restoring from simply switching it
    // off.
    for (bool before : {true, false}) {
        QCoreApplication::setAttribute(Qt::AA_UseHighDpiPixmaps, before);
        // The icon takes ownership of the engine. The pointer stays usable as long as the icon
        // lives, and nothing here deletes it.
        auto *engine = new MyIconEngine;
        QIcon icon(engine);
        icon.addFile(dir + "/p.png");
        engine->actualSize(QSize(16, 16), QIcon::Normal, QIcon::Off);
        EXPECT_EQ(QCoreApplication::testAttribute(Qt::AA_UseHighDpiPixmaps), before);
        engine->pixmap(QSize(16, 16), QIcon::Normal, QIcon::Off);
        EXPECT_EQ(QCoreApplication::testAttribute(Qt::AA_UseHighDpiPixmaps), before);
    }
    // Leaves the attribute off for the tests that run after this one in the same process.
    QCoreApplication::setAttribute(Qt::AA_UseHighDpiPixmaps, false);
}

TEST(MyIconEngine, PaintUsesDevicePixels)
{
    const QString dir = makeTempDir("engine-paint");
    writeSvg(dir + "/play.svg", "#ff0000");
    writePng(dir + "/play_16.png", 16, GREEN);
    writePng(dir + "/play_32.png", 32, BLUE);
    VltHelper::IconProvider provider;
    provider.setFolder(dir);
    for (qreal ratio : {1.0, 2.0}) {
        // The rectangle painted below is 16x16 in logical units. At ratio 2.0 the image has 32x32
        // device pixels, so the 32 pixel bitmap is expected instead of the 16 pixel one.
        QImage image(QSize(16, 16) * ratio, QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(ratio);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        provider.icon("play").paint(&painter, QRect(0, 0, 16, 16));
        painter.end();
        // The first and the last pixel are checked, so a bitmap that covers only a part of the
        // image fails.
        EXPECT_EQ(image.pixel(0, 0), ratio == 2.0 ? BLUE : GREEN) << ratio;
        EXPECT_EQ(image.pixel(image.width() - 1, image.height() - 1), ratio == 2.0 ? BLUE : GREEN) << ratio;
    }
}

TEST(MyIconEngine, GreyKeepsAlpha)
{
    QImage image(2, 1, QImage::Format_ARGB32);
    image.setPixel(0, 0, qRgba(200, 100, 50, 255));
    image.setPixel(1, 0, qRgba(10, 250, 90, 0));
    const QImage grey = MyIconEngine::greyImage(image);
    // The weights 11, 16 and 5 add up to 32, so the shift by 5 divides by their sum. 2200 + 1600 +
    // 250 is 4050, which gives 126 with the fraction cut off.
    const int g0 = (11 * 200 + 16 * 100 + 5 * 50) >> 5;
    EXPECT_EQ(grey.pixel(0, 0), qRgba(g0, g0, g0, 255));
    // Only the alpha counts here, as the colour of a fully transparent pixel is never seen.
    EXPECT_EQ(qAlpha(grey.pixel(1, 0)), 0);
    // Other formats are converted first.
    QImage rgb(1, 1, QImage::Format_RGB888);
    rgb.setPixel(0, 0, qRgb(0, 255, 0));
    const QImage greyRgb = MyIconEngine::greyImage(rgb);
    EXPECT_EQ(greyRgb.format(), QImage::Format_ARGB32);
    // Pure green gives 16 * 255 = 4080, and shifted by 5 that is 127.
    EXPECT_EQ(greyRgb.pixel(0, 0), qRgba(127, 127, 127, 255));

    auto *engine = new MyIconEngine;
    QIcon icon(engine);
    QPixmap pm(4, 4);
    pm.fill(QColor(200, 100, 50));
    icon.addPixmap(pm);
    // Set after the pixmap was added: grey applies when a pixmap is asked for, not when it is
    // stored.
    engine->setGrey(true);
    EXPECT_EQ(centre(icon.pixmap(4, 4)), qRgb(g0, g0, g0));
}

TEST(MyIconEngine, OnlyScalableReportsThirtyTwo)
{
    const QString dir = makeTempDir("engine-svg");
    writeSvg(dir + "/s.svg", "#ff0000");
    QIcon icon(new MyIconEngine);
    icon.addFile(dir + "/s.svg");
    EXPECT_EQ(icon.availableSizes(), QList<QSize>({QSize(32, 32)}));
}

// Streaming a QIcon writes the key of its engine first and then lets the engine write its own
// data.
QByteArray streamed(const QIcon &icon)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out << icon;
    return bytes;
}

TEST(MyIconEngine, StreamForm)
{
    const QString dir = makeTempDir("engine-stream");
    writeSvg(dir + "/play.svg", "#ff0000");
    writePng(dir + "/play_16.png", 16, GREEN);
    auto *engine = new MyIconEngine;
    QIcon icon(engine);
    icon.addFile(dir + "/play.svg");
    icon.addFile(dir + "/play_16.png");
    engine->setGrey(true);
    const QByteArray bytes = streamed(icon);

    // The key as Qt writes a QString (byte length, then UTF-16 big-endian), then one
    // byte for grey.
    QByteArray expected("\x00\x00\x00\x18", 4);
    // The length 0x18 is 24 bytes for the 12 letters of the key. Each letter is ASCII, so in
    // UTF-16 big-endian it is a zero byte followed by the letter.
    for (char c : QByteArray("MyIconEngine"))
        expected.append('\0').append(c);
    expected.append('\x01');
    ASSERT_GT(bytes.size(), expected.size());
    // Compared as hex so that a failure prints readable text in spite of the zero bytes.
    EXPECT_EQ(bytes.left(expected.size()).toHex(), expected.toHex());

    QDataStream in(bytes);
    QString key;
    in >> key;
    // read expects the stream behind the key, so the key has to be taken out first.
    MyIconEngine back;
    EXPECT_TRUE(back.read(in));
    EXPECT_TRUE(back.grey());
    EXPECT_FALSE(back.scalable().isNull());
    EXPECT_EQ(back.bitmaps().availableSizes(), QList<QSize>({QSize(16, 16)}));
    // The engine must read exactly what it wrote, because in a longer stream the next object
    // follows directly.
    EXPECT_TRUE(in.atEnd());
}

TEST(MyIconEngine, TruncatedStreamReadsAsNullParts)
{
    const QString dir = makeTempDir("engine-trunc");
    writePng(dir + "/play_16.png", 16, GREEN);
    writePng(dir + "/play_32.png", 32, BLUE);
    QIcon icon(new MyIconEngine);
    icon.addFile(dir + "/play_16.png");
    icon.addFile(dir + "/play_32.png");
    const QByteArray bytes = streamed(icon);
    // Four bytes of length and 24 bytes of key text, so the engine's own data starts at byte 28.
    const int keyBytes = 4 + 24;
    // The cuts fall before the grey byte, right after it, inside the data that follows, at half
    // the length and one byte before the end.
    for (int cut : {keyBytes, keyBytes + 1, keyBytes + 3, keyBytes + 20, int(bytes.size()) / 2, int(bytes.size()) - 1}) {
        QDataStream in(bytes.left(cut));
        QString key;
        in >> key;
        MyIconEngine back;
        EXPECT_FALSE(back.read(in)) << cut;
        EXPECT_FALSE(back.grey());
        EXPECT_TRUE(back.scalable().isNull()) << cut;
        // A failed read must not leave half a result: even with only the last byte missing, no
        // bitmap that was already read may remain.
        EXPECT_TRUE(back.bitmaps().isNull()) << cut;
    }
}

} // namespace
