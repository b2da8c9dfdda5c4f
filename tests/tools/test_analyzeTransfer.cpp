// The analysis tool's --transfer: the score built as --export builds it goes
// to the notation program, here the command channel's peer program registered
// in this test's settings store; a refusal or a missing notation program ends
// the run with its German message and exit code 2.
#include <QJsonArray>
#include <QJsonObject>

#include <gtest/gtest.h>

#include "AnalyzeRun.h"
#include "IpcWorld.h"
#include "TestSupport.h"
#include "vltHelper/VltIPCRegistry.h"

using ipcTest::IpcWorld;
using testing::marisco::makeTempDir;
using testing::marisco::runTool;

namespace {

struct TransferRunCase
{
    const char *name;
    bool peer;      // registered and running
    int openResult; // the peer's answer to the open command
    QStringList titleArgs;
    int code;
    const char *message; // on stderr; the name handed over when code is 0
};

class AnalyzeTransfer : public ::testing::TestWithParam<TransferRunCase>
{
protected:
    static void SetUpTestSuite()
    {
        dir = new QString(makeTempDir("analyze-transfer"));
        wav = new QString(*dir + "/tune.wav");
        ASSERT_TRUE(runTool("sox", {"-n", "-r", "44100", "-b", "16", "-c", "1", *wav, "synth", "0.5", "pluck", "C4",
                                    ":", "synth", "0.5", "pluck", "G4"}));
    }
    static void TearDownTestSuite()
    {
        delete dir;
        delete wav;
    }
    static QString *dir;
    static QString *wav;
};
QString *AnalyzeTransfer::dir = nullptr;
QString *AnalyzeTransfer::wav = nullptr;

TEST_P(AnalyzeTransfer, HandsTheScoreOver)
{
    const TransferRunCase &c = GetParam();
    IpcWorld world;
    ASSERT_TRUE(world.valid());
    if (c.peer) {
        IpcWorld::setPeer("8", 18, c.openResult);
        VltHelper::ipcRegisterServer("veltrano", "8", world.peerExe);
        ASSERT_TRUE(world.startPeer());
    }
    const ToolRun r = analyze(QStringList{"--json", *wav, "--transfer"} + c.titleArgs);
    EXPECT_EQ(r.code, c.code) << r.err.toStdString();
    if (c.code == 0) {
        EXPECT_TRUE(jsonOut(r)["export"].toObject()["transferred"].toBool());
        ASSERT_EQ(world.commandNumbers(), (QList<int>{0, 17, 14}));
        EXPECT_EQ(world.commands()[1]["args"].toArray().at(1).toString(), QString::fromUtf8(c.message));
        EXPECT_FALSE(world.commands()[1]["copy"].toString().isEmpty());
    } else {
        EXPECT_TRUE(QString::fromUtf8(r.err).contains(QString::fromUtf8(c.message))) << r.err.toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Runs, AnalyzeTransfer,
    ::testing::Values(
        TransferRunCase{"Accepted", true, 0, {"--title", "Stück"}, 0, "Stück"},
        TransferRunCase{"EmptyTitle", true, 0, {"--title", ""}, 0, "Marisco-Import"},
        TransferRunCase{"Refused", true, 2, {}, 2, "Unbekannter Fehler bei der Übernahme nach Veltrano."},
        TransferRunCase{"NotInstalled", false, 0, {}, 2,
                        "Fehler: Es ist kein Veltrano installiert (benötigt wird Version 8 oder höher)."}),
    [](const ::testing::TestParamInfo<TransferRunCase> &i) { return std::string(i.param.name); });

} // namespace
