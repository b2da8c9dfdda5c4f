// The probe's pictures of the main window and the new-project dialogs.
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

#include "TestSupport.h"

using testing::marisco::makeTempDir;
using testing::marisco::runBuiltTool;
using testing::marisco::ToolRun;

namespace {

QSize sizeOf(const QJsonValue &scene)
{
    const QJsonArray a = scene.toObject()["size"].toArray();
    return a.size() == 2 ? QSize(a[0].toInt(), a[1].toInt()) : QSize();
}

// Pixels of the input-warning background.
int warningPixels(const QImage &image)
{
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            n += (image.pixel(x, y) & 0xffffff) == 0xffc8c8u;
    return n;
}

TEST(ProbeTool, MainWindowAndNewProjectDialogs)
{
    const QString dir = makeTempDir("probe-mainwindow") + "/out";
    const ToolRun r = runBuiltTool("marisco-probe", {"mainwindow", dir});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    const QJsonObject o = QJsonDocument::fromJson(r.out).object();
    EXPECT_EQ(o.keys(), QStringList({"mainwindow", "newproject", "newproject-mono", "newproject-reversed",
                                     "newproject-singing", "query", "query-force"}));
    for (const QString &scene : o.keys()) {
        const QImage image(dir + "/" + scene + ".png");
        ASSERT_FALSE(image.isNull()) << scene.toStdString();
        EXPECT_EQ(image.size(), sizeOf(o[scene])) << scene.toStdString();
    }

    const QJsonObject main = o["mainwindow"].toObject();
    EXPECT_EQ(main["title"].toString(), "Veltrano Marisco 1");
    // Only the file menu with its quit entry, before the managers exist.
    EXPECT_EQ(main["menus"].toObject(), QJsonObject({{"&Datei", QJsonArray{"&Beenden"}}}));

    // The reversed section is marked; the whole recording is not.
    EXPECT_GT(warningPixels(QImage(dir + "/newproject-reversed.png")), 100);
    EXPECT_EQ(warningPixels(QImage(dir + "/newproject.png")), 0);
    // The singing modes take room; the force button too.
    EXPECT_GT(sizeOf(o["newproject-singing"]).height(), sizeOf(o["newproject"]).height());
    EXPECT_GT(sizeOf(o["query-force"]).height(), sizeOf(o["query"]).height());
    // The program's translators are installed: Qt's own buttons speak German as in the program.
    EXPECT_EQ(o["newproject"].toObject()["buttons"].toArray(), (QJsonArray{"OK", "Abbrechen", "Hilfe"}));
}

} // namespace
