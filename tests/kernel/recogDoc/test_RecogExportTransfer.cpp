// The hand-over of a built score to the notation program, with the peer
// program of the command-channel tests standing in for it: registered in this
// test's settings store, running or started from its registered executable,
// in both command versions, refusing the file, ending while it opens it, or
// not there at all. Whatever
// happens, the temporary score file and its private folder are gone afterwards.
#include "kernel/recogDoc/RecogExport.h"

#include "Stavira.h"
#include "StaviraDoc.h"
#include "kernel/recogDoc/VoiceTable.h"
#include "vltHelper/VltIPCRegistry.h"
#include "wave/QuantVoices.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <gtest/gtest.h>

#include "IpcWorld.h"

using ipcTest::IpcWorld;

namespace {

// Four quarters in one voice, 4/4, two seconds per whole note.
struct Score
{
    Score() : tempo(2.0)
    {
        QuantVoiceTones t;
        for (int i = 0; i < 4; ++i) {
            t.starts.push_back(CFraction(i, 4));
            t.ends.push_back(CFraction(i + 1, 4));
            t.pitches.push_back(60 + 2 * i);
            t.toneSettings.push_back(QuantToneSettings());
            t.toneIndices.push_back(i);
        }
        table.setDefault(1);
        quant.rebuild({t}, CMusicKey(0, false), CMusicTime(4, 4), CFraction(), 2.0);
        src.voiceTable = &table;
        src.key = CMusicKey(0, false);
        src.time = CMusicTime(4, 4);
        src.tempoMap = &tempo;
        src.quantVoices = &quant;
    }
    VoiceTable table;
    CTempoMap tempo;
    QuantVoices quant;
    RecogExport::Source src;
};

enum Registration
{
    NONE,
    PEER,      // the peer program's executable
    GONE_PATH, // an executable that is no longer there
};

struct TransferCase
{
    const char *name;
    Registration registration;
    bool peerRunning;
    int peerVersion;
    int openResult;
    const char *title;
    bool ok;
    const char *error;
    QList<int> commands;
    const char *docName;
    bool peerDiesOnOpen = false;
};

class RecogExportTransfer : public ::testing::TestWithParam<TransferCase>
{
protected:
    void SetUp() override { ASSERT_TRUE(world.valid()); }
    IpcWorld world;
};

TEST_P(RecogExportTransfer, HandsOverAndCleansUp)
{
    const TransferCase &c = GetParam();
    IpcWorld::setPeer("8", c.peerVersion, c.openResult);
    if (c.peerDiesOnOpen)
        IpcWorld::setPeerDiesOnOpen();
    if (c.registration == PEER)
        VltHelper::ipcRegisterServer("veltrano", "8", world.peerExe);
    else if (c.registration == GONE_PATH)
        VltHelper::ipcRegisterServer("veltrano", "8", world.tmpDir + "/uninstalled/veltrano");
    if (c.peerRunning) {
        ASSERT_TRUE(world.startPeer());
    }

    Stavira lib;
    Score score;
    RecogExport ex(nullptr, &lib);
    RecogExportSettings s;
    s.title = QString::fromUtf8(c.title);
    ex.setSettings(s);
    ASSERT_NE(ex.buildDoc(score.src), nullptr) << lib.lastError().toStdString();
    QString error;
    EXPECT_EQ(ex.transferToNotationProgram(error), c.ok);
    EXPECT_EQ(error, QString::fromUtf8(c.error));
    EXPECT_EQ(world.commandNumbers(), c.commands);

    for (const QJsonObject &cmd : world.commands()) {
        const int n = cmd["command"].toInt();
        if (n != 16 && n != 17)
            continue;
        const QJsonArray args = cmd["args"].toArray();
        EXPECT_EQ(args.at(1).toString(), QString::fromUtf8(c.docName));
        // "temp" + n + ".vltx" in a private folder of the temporary folder,
        // both gone once the peer answered.
        const QFileInfo file(args.at(0).toString());
        EXPECT_EQ(file.fileName(), "temp0.vltx");
        EXPECT_EQ(file.absolutePath().section('/', 0, -2), world.tmpDir);
        EXPECT_TRUE(file.absolutePath().section('/', -1).startsWith("marisco-transfer-"));
        EXPECT_FALSE(file.exists());
        EXPECT_FALSE(QFileInfo::exists(file.absolutePath()));
        // What the peer copied before it answered is the score.
        const QString copy = cmd["copy"].toString();
        ASSERT_FALSE(copy.isEmpty());
        StaviraDoc *back = lib.openDoc(copy, ".vltx");
        ASSERT_NE(back, nullptr) << lib.lastError().toStdString();
        EXPECT_EQ(back->pickupTicks(), 0);
        EXPECT_EQ(back->contentEnd(), Stavira::TICKS_PER_WHOLE);
        lib.closeDoc(back);
    }
    EXPECT_TRUE(QDir(world.tmpDir).entryList({"marisco-transfer-*"}, QDir::AllEntries | QDir::Hidden).isEmpty());
}

const char *const NOT_INSTALLED = "Fehler: Es ist kein Veltrano installiert (benötigt wird Version 8 oder höher).";

INSTANTIATE_TEST_SUITE_P(
    Cases, RecogExportTransfer,
    ::testing::Values(
        TransferCase{"PeerNotRunning", PEER, false, 18, 0, "Etüde", true, "", {0, 17, 14}, "Etüde"},
        TransferCase{"Version17", PEER, true, 17, 0, "Etüde", true, "", {0, 16, 14}, "Etüde"},
        TransferCase{"Version18WithoutTitle", PEER, true, 18, 0, "", true, "", {0, 17, 14}, "Marisco-Import"},
        TransferCase{"PositiveResult", PEER, true, 18, 3, "Etüde", false,
                     "Unbekannter Fehler bei der Übernahme nach Veltrano.", {0, 17}, "Etüde"},
        // The program ends while it has the file: the client's text, and the
        // file is gone all the same.
        TransferCase{"PeerLostDuringOpen", PEER, true, 18, 0, "Etüde", false,
                     "Fehler beim Empfangen der Antwort von IPC-Server 'veltrano 8': Die Verbindung wurde getrennt.",
                     {0, 17}, "Etüde", true},
        TransferCase{"NothingRegistered", NONE, false, 18, 0, "Etüde", false, NOT_INSTALLED, {}, ""},
        TransferCase{"RegisteredPathGone", GONE_PATH, false, 18, 0, "Etüde", false, NOT_INSTALLED, {}, ""}),
    [](const ::testing::TestParamInfo<TransferCase> &i) { return std::string(i.param.name); });

TEST(RecogExport, TransferNeedsAnUpToDateBuild)
{
    IpcWorld world;
    VltHelper::ipcRegisterServer("veltrano", "8", world.peerExe);
    Stavira lib;
    Score score;
    RecogExport ex(nullptr, &lib);
    QString error;
    EXPECT_FALSE(ex.transferToNotationProgram(error));
    EXPECT_EQ(error, "Interner Fehler: Export-Dokument ist nicht auf dem neuesten Stand.");
    ASSERT_NE(ex.buildDoc(score.src), nullptr);
    RecogExportSettings changed = ex.settings();
    changed.landscape = !changed.landscape;
    ex.setSettings(changed);
    error.clear();
    EXPECT_FALSE(ex.transferToNotationProgram(error));
    EXPECT_EQ(error, "Interner Fehler: Export-Dokument ist nicht auf dem neuesten Stand.");
    // Refused before anything was started or written.
    EXPECT_TRUE(world.peerPids().empty());
}

} // namespace
