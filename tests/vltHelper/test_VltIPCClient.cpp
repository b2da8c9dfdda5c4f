// The clients of the command channel: the registry as the settings store
// holds it (also as another program writes it), the texts of each failure,
// the peer program started from its registered executable, the open command
// by the peer's version, and replies that are malformed, cut off or never come
// from a raw server of our own in a thread.
#include "vltHelper/VltIPCClient.h"
#include "vltHelper/VltIPCFrame.h"
#include "vltHelper/VltIPCRegistry.h"
#include "vltHelper/VltIPCVeltranoClient.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QLocalServer>
#include <QLocalSocket>
#include <QSemaphore>
#include <QSettings>
#include <QSignalSpy>
#include <QThread>
#include <gtest/gtest.h>

#include "IpcWorld.h"
#include "TestSupport.h"

using ipcTest::IpcWorld;
using testing::marisco::hexBytes;
using namespace VltHelper;

namespace {

void writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// ---------------------------------------------------------------- registry

struct RegistryCase
{
    const char *name;
    const char *servers;    // "IPCServers"; null: not written
    bool serversUnquoted;   // written into the file by hand, as a list reads back
    const char *current;    // "CurrentVersion"; null: not written
    QStringList withExe;    // versions whose "ExePath" names an existing file
    QStringList goneExe;    // versions whose "ExePath" names no file
    bool includeCurrent;
    QStringList installed;  // installedServers, in order
    const char *found;      // findInstalledServer's version; null: false
};

class VltIPCClientRegistry : public ::testing::TestWithParam<RegistryCase>
{
protected:
    IpcWorld world;
};

TEST_P(VltIPCClientRegistry, InstalledAndFound)
{
    const RegistryCase &c = GetParam();
    const QString org = world.configHome + "/veltrano-software";
    if (c.servers && c.serversUnquoted)
        writeFile(org + "/veltrano.conf", QByteArray("[General]\nIPCServers=") + c.servers + "\n");
    {
        QSettings s(QSettings::NativeFormat, QSettings::UserScope, "veltrano-software", "veltrano");
        if (c.servers && !c.serversUnquoted)
            s.setValue("IPCServers", QString(c.servers));
        if (c.current)
            s.setValue("CurrentVersion", QString(c.current));
    }
    for (const QString &v : c.withExe) {
        // Written with backslashes, as the maker's programs write it.
        const QString exe = world.tmpDir + "/bin" + v + "/prog";
        writeFile(exe, "x");
        QSettings s(QSettings::NativeFormat, QSettings::UserScope, "veltrano-software", "veltrano/" + v);
        s.setValue("ExePath", QString(exe).replace('/', '\\'));
    }
    for (const QString &v : c.goneExe) {
        QSettings s(QSettings::NativeFormat, QSettings::UserScope, "veltrano-software", "veltrano/" + v);
        s.setValue("ExePath", world.tmpDir + "/gone" + v + "/prog");
    }

    QStringList installed;
    for (const VltIPCServerEntry &e : VltIPCClient::installedServers("veltrano", c.includeCurrent)) {
        installed << e.version;
        EXPECT_EQ(e.exePath, world.tmpDir + "/bin" + e.version + "/prog");
    }
    EXPECT_EQ(installed, c.installed);
    VltIPCServerEntry entry;
    const bool found = VltIPCClient::findInstalledServer("veltrano", entry, c.includeCurrent);
    EXPECT_EQ(found, c.found != nullptr);
    if (c.found) {
        EXPECT_EQ(entry.version, QString(c.found));
    }
    EXPECT_EQ(VltIPCClient::readCurrentVersion("veltrano"), QString(c.current ? c.current : ""));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, VltIPCClientRegistry,
    ::testing::Values(
        // The current version is not among the entries: the first one is taken.
        RegistryCase{"CurrentNotAmongThem", "7,,8", false, "9", {"8", "9"}, {"7"}, false, {"8"}, "8"},
        RegistryCase{"UnquotedListInTheFile", "7,,8", true, "9", {"8", "9"}, {"7"}, false, {"8"}, "8"},
        RegistryCase{"CurrentAddedAtTheEnd", "7,,8", false, "9", {"8", "9"}, {"7"}, true, {"8", "9"}, "9"},
        RegistryCase{"CurrentPreferred", "7,8", false, "8", {"7", "8"}, {}, false, {"7", "8"}, "8"},
        RegistryCase{"NothingRegistered", nullptr, false, nullptr, {}, {}, false, {}, nullptr},
        RegistryCase{"NoCurrentVersion", "8", false, nullptr, {"8"}, {}, true, {"8"}, nullptr},
        RegistryCase{"OnlyGonePaths", "8", false, "8", {}, {"8"}, true, {}, nullptr}),
    [](const ::testing::TestParamInfo<RegistryCase> &i) { return std::string(i.param.name); });

TEST(VltIPCRegistry, RegisteringTwiceKeepsOneEntry)
{
    IpcWorld world;
    ipcRegisterServer("veltrano", "8", "/opt/a/prog");
    ipcRegisterServer("veltrano", "9", "/opt/b/prog");
    ipcRegisterServer("veltrano", "8", "/opt/c/prog");
    auto s = ipcSettings("veltrano");
    EXPECT_EQ(ipcRegisteredVersions(*s), (QStringList{"8", "9"}));
    EXPECT_EQ(s->value("CurrentVersion").toString(), "8");
    EXPECT_EQ(ipcSettings("veltrano", "8")->value("ExePath").toString(), "/opt/c/prog");
    EXPECT_TRUE(QFileInfo::exists(world.configHome + "/veltrano-software/veltrano/9.conf"));
    EXPECT_EQ(ipcServerName("Veltrano Marisco", "1"), "veltrano-software.Veltrano Marisco.1");
}

// ---------------------------------------------------------------- failures and the peer

class VltIPCClientTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(world.valid()); }
    IpcWorld world;
};

TEST_F(VltIPCClientTest, FailuresWithoutAServer)
{
    VltIPCVeltranoClient client("8");
    VltIPCCommand cmd;
    EXPECT_FALSE(client.execCommand(cmd));
    EXPECT_EQ(client.lastError(),
              "Fehler beim Senden eines Kommandos an IPC-Server 'veltrano 8': Keine Verbindung.");
    EXPECT_EQ(client.serverVersion(), -1);
    EXPECT_EQ(client.openFile("/tmp/a.vltx", true, true, "T"), -1);
    EXPECT_EQ(client.activateMainWindow(), -1);

    EXPECT_FALSE(client.tryConnect());
    EXPECT_TRUE(client.lastError().startsWith("Fehler beim Verbinden mit IPC-Server 'veltrano 8': "))
        << client.lastError().toStdString();

    EXPECT_FALSE(client.startServerProgram());
    EXPECT_EQ(client.lastError(), "Fehler beim Starten des IPC-Servers 'veltrano 8: Kann exe-Pfad nicht ermitteln.");
    EXPECT_FALSE(client.ensureConnected(0.0));
    EXPECT_EQ(client.lastError(), "Fehler beim Starten des IPC-Servers 'veltrano 8: Kann exe-Pfad nicht ermitteln.");

    EXPECT_FALSE(client.waitForServer(0.0));
    EXPECT_EQ(client.lastError(), "Fehler beim Warten auf IPC-Server 'veltrano 8': Time-Out.");

    // Registered with a file that cannot run.
    const QString notAProgram = world.tmpDir + "/notes.txt";
    writeFile(notAProgram, "no program");
    ipcRegisterServer("veltrano", "8", notAProgram);
    EXPECT_FALSE(client.startServerProgram());
    EXPECT_EQ(client.lastError(), "Fehler beim Starten von 'veltrano 8'.");
    EXPECT_FALSE(client.isConnected());
}

// Not running: started from its registered executable, detached and without
// arguments; then it answers and the client follows its connection.
TEST_F(VltIPCClientTest, StartsTheRegisteredProgramAndNoticesItsEnd)
{
    ipcRegisterServer("veltrano", "8", world.peerExe);
    VltIPCVeltranoClient client("8");
    QSignalSpy connected(&client, &VltIPCClient::si_connectedChanged);
    ASSERT_TRUE(client.ensureConnected(20.0)) << client.lastError().toStdString();
    EXPECT_TRUE(client.isConnected());
    ASSERT_EQ(connected.count(), 1);
    EXPECT_EQ(connected[0][0].toBool(), true);
    EXPECT_EQ(world.peerPids().size(), 1u);
    EXPECT_EQ(client.serverVersion(), 18);
    EXPECT_EQ(client.activateMainWindow(), 0);
    EXPECT_EQ(world.commandNumbers(), (QList<int>{0, 14}));

    // The peer ends: the next exchange fails naming the program.
    VltIPCCommand quit;
    quit.command = 99;
    EXPECT_TRUE(client.execCommand(quit));
    VltIPCCommand after;
    EXPECT_FALSE(client.execCommand(after) && client.execCommand(after));
    EXPECT_FALSE(client.isConnected());
    EXPECT_EQ(connected.count(), 2);
    EXPECT_TRUE(client.lastError().contains("'veltrano 8'")) << client.lastError().toStdString();
}

struct OpenCase
{
    const char *name;
    int peerVersion;
    int command;
    QList<int> types;
    QJsonArray args;
};

class VltIPCVeltranoClientOpen : public VltIPCClientTest, public ::testing::WithParamInterface<OpenCase>
{
};

TEST_P(VltIPCVeltranoClientOpen, CommandByThePeersVersion)
{
    const OpenCase &c = GetParam();
    IpcWorld::setPeer("8", c.peerVersion, 0);
    ASSERT_TRUE(world.startPeer());
    const QString file = world.tmpDir + "/score.vltx";
    writeFile(file, "<score/>");

    VltIPCVeltranoClient client("8");
    ASSERT_TRUE(client.ensureConnected(20.0)) << client.lastError().toStdString();
    QString out = "unset";
    EXPECT_EQ(client.openFile(file, true, true, "Stück", &out), 0);
    EXPECT_EQ(out, "Stück");
    const auto cmds = world.commands();
    ASSERT_EQ(cmds.size(), 2u);
    EXPECT_EQ(cmds[0]["command"].toInt(), 0);
    EXPECT_EQ(cmds[1]["command"].toInt(), c.command);
    QList<int> types;
    for (const QJsonValue &t : cmds[1]["types"].toArray())
        types << t.toInt();
    EXPECT_EQ(types, c.types);
    QJsonArray expectedArgs{file};
    for (const QJsonValue &a : c.args)
        expectedArgs.append(a);
    EXPECT_EQ(cmds[1]["args"].toArray(), expectedArgs);
}

INSTANTIATE_TEST_SUITE_P(
    Versions, VltIPCVeltranoClientOpen,
    ::testing::Values(OpenCase{"Version17", 17, 16, {QMetaType::QString, QMetaType::QString}, {"Stück"}},
                      OpenCase{"Version18", 18, 17,
                               {QMetaType::QString, QMetaType::QString, QMetaType::Bool, QMetaType::Bool},
                               {"Stück", true, true}}),
    [](const ::testing::TestParamInfo<OpenCase> &i) { return std::string(i.param.name); });

// ---------------------------------------------------------------- bad replies

// A server of the notation program's name in a thread of its own: takes one
// request, answers with the given bytes, then closes or keeps the connection
// open until the test lets it go.
class RawServer : public QThread
{
public:
    RawServer(const QByteArray &reply, bool closeAfter) : m_reply(reply), m_close(closeAfter) {}
    ~RawServer() override
    {
        release.release();
        wait();
    }
    QSemaphore listening, release;

protected:
    void run() override
    {
        QLocalServer server;
        const bool ok = server.listen(ipcServerName("veltrano", "8"));
        listening.release();
        if (!ok || !server.waitForNewConnection(30000))
            return;
        QLocalSocket *peer = server.nextPendingConnection();
        peer->waitForReadyRead(30000);
        peer->readAll();
        peer->write(m_reply);
        peer->flush();
        peer->waitForBytesWritten(10000);
        if (m_close) {
            peer->disconnectFromServer();
            if (peer->state() != QLocalSocket::UnconnectedState)
                peer->waitForDisconnected(10000);
        } else {
            release.acquire();
        }
        delete peer;
    }

private:
    QByteArray m_reply;
    bool m_close;
};

struct BadReplyCase
{
    const char *name;
    QByteArray reply;
    bool closeAfter;
    const char *fault;
};

class VltIPCClientBadReply : public VltIPCClientTest, public ::testing::WithParamInterface<BadReplyCase>
{
};

// The exchange fails with the program and the fault named, and the connection
// is ended so that a late reply cannot answer the next request.
TEST_P(VltIPCClientBadReply, FailsNamingProgramAndFault)
{
    RawServer server(GetParam().reply, GetParam().closeAfter);
    server.start();
    server.listening.acquire();
    VltIPCVeltranoClient client("8");
    ASSERT_TRUE(client.tryConnect()) << client.lastError().toStdString();
    // A short overall limit: the hanging server stands for one that never answers.
    client.setReplyLimitMs(300);
    EXPECT_EQ(client.serverVersion(), -1);
    EXPECT_EQ(client.lastError(),
              QString("Fehler beim Empfangen der Antwort von IPC-Server 'veltrano 8': ") + GetParam().fault);
    EXPECT_FALSE(client.isConnected());
}

QByteArray replyWithPayload(const char *hex) { return vltIPCFrame(hexBytes(hex)); }

INSTANTIATE_TEST_SUITE_P(
    Replies, VltIPCClientBadReply,
    ::testing::Values(
        BadReplyCase{"NestedList", replyWithPayload("00 00 00 00  00 00 00 01  00 00 00 09 00 00 00 00 00"), true,
                     "Die Antwort ist fehlerhaft."},
        BadReplyCase{"CountBeyondTheBytes", replyWithPayload("00 00 00 00  ff ff ff ff"), false,
                     "Die Antwort ist fehlerhaft."},
        BadReplyCase{"NegativeLength", hexBytes("ff ff ff ff"), false, "Die Antwort ist fehlerhaft."},
        BadReplyCase{"LengthAboveTheCap", hexBytes("01 00 10 00  00 00 00 00"), false, "Die Antwort ist fehlerhaft."},
        BadReplyCase{"ClosedWithoutReply", QByteArray(), true, "Die Verbindung wurde getrennt."},
        BadReplyCase{"ClosedInsideTheFrame", hexBytes("11 00 00 00  00 00 00 00  00 00"), true,
                     "Die Verbindung wurde getrennt."},
        BadReplyCase{"NeverAnswers", QByteArray(), false, "Time-Out."}),
    [](const ::testing::TestParamInfo<BadReplyCase> &i) { return std::string(i.param.name); });

} // namespace
