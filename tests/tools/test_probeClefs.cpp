// The widget probe's clef pictures, as a person asks for them: the files it lists
// exist with the sizes it reports, at device pixel ratio 1 and 2, and an output
// folder it cannot write ends in exit code 2.
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

#include <cmath>

#include "TestSupport.h"

using testing::marisco::makeTempDir;
using testing::marisco::runBuiltTool;
using testing::marisco::ToolRun;

namespace {

// Runs the clefs subcommand at the given scale and returns its JSON. Qt reads QT_SCALE_FACTOR when
// the application starts, so it is set in this process for the child to inherit; an empty scale
// removes it, so that a value from the user's shell cannot change the first run.
QJsonObject runClefs(const QString &dir, const QByteArray &scale)
{
    if (scale.isEmpty())
        qunsetenv("QT_SCALE_FACTOR");
    else
        qputenv("QT_SCALE_FACTOR", scale);
    const ToolRun r = runBuiltTool("marisco-probe", {"clefs", dir});
    // Removed before the checks, so that no later test starts a scaled probe.
    qunsetenv("QT_SCALE_FACTOR");
    EXPECT_EQ(r.code, 0) << r.err.toStdString();
    return QJsonDocument::fromJson(r.out).object();
}

} // namespace

TEST(ProbeTool, ClefPictures)
{
    for (const QByteArray &scale : {QByteArray(), QByteArray("2")}) {
        SCOPED_TRACE(scale.toStdString());
        const QString dir = makeTempDir("probe-clefs");
        const QJsonObject o = runClefs(dir, scale);
        const double ratio = o["devicePixelRatio"].toDouble();
        EXPECT_EQ(ratio, scale.isEmpty() ? 1.0 : 2.0);
        const int b = o["buttonIconSize"].toInt();
        // Icons are 1.5 times the button icon size wide, cut to a whole pixel, and twice as high
        // as wide. A size of 15 gives 22 x 44, or 44 x 88 at ratio 2.
        const int w = int(1.5 * b);
        // The pixels in 200/2540 of an inch, rounded up: 7.56 becomes 8 at 96 dpi. The preview
        // side is then 13 * 8 = 104, made odd by | 1 to 105, and 210 at ratio 2.
        const int s = int(std::ceil(o["dpi"].toDouble() / 2540.0 * 200.0));

        int icons = 0, previews = 0;
        for (const QJsonValue &v : o["files"].toArray()) {
            const QJsonObject f = v.toObject();
            const QString kind = f["kind"].toString();
            const int code = f["code"].toInt();
            const QImage image(dir + "/" + f["file"].toString());
            ASSERT_FALSE(image.isNull()) << f["file"].toString().toStdString();
            // The reported sizes are device pixels, since the same picture must also match the
            // logical size times the ratio below.
            EXPECT_EQ(image.size(), QSize(f["width"].toInt(), f["height"].toInt()));
            if (kind == "icon") {
                ++icons;
                EXPECT_EQ(f["file"].toString(), QString("icon-%1.png").arg(code));
                EXPECT_EQ(image.size(), QSize(w, 2 * w) * ratio) << code;
                if (code == 254) {
                    EXPECT_EQ(f["toolTip"].toString(), "Mehr...");
                }
                if (code == 88) {
                    EXPECT_EQ(f["toolTip"].toString(), "Violinschlüssel");
                }
            } else if (kind == "preview") {
                ++previews;
                EXPECT_NE(code, 254);
                EXPECT_EQ(f["file"].toString(), QString("preview-%1.png").arg(code));
                EXPECT_EQ(image.size(), QSize((13 * s) | 1, (13 * s) | 1) * ratio) << code;
                EXPECT_EQ(f["toolTip"].toString(), "Der Violinschlüssel dient\nnur der Orientierung.");
            }
        }
        // The seven quick clefs, the eight further ones, "more" and "several".
        EXPECT_EQ(icons, 17);
        // One fewer than the icons, as code 254 has no preview.
        EXPECT_EQ(previews, 16);
    }
}

TEST(ProbeTool, ClefPicturesIntoAFolderItCannotMake)
{
    const QString dir = makeTempDir("probe-clefs-bad");
    // The file blocks the path, so the folder below it cannot be made.
    QFile blocker(dir + "/file");
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const ToolRun r = runBuiltTool("marisco-probe", {"clefs", dir + "/file/sub"});
    EXPECT_EQ(r.code, 2);
    EXPECT_FALSE(r.err.trimmed().isEmpty());
    EXPECT_TRUE(r.out.isEmpty());
}
