// The command server in this process with real local sockets: registration,
// replies in order, frames in pieces, malformed frames closing only their own
// connection, the user-only socket, a live name left to its server and a stale
// one taken over; a peer that opens too many connections or parks partial
// frames, a receiver that runs a dialog while its peer goes, and a server
// whose socket went away (accepting failed for lack of file descriptors).
#include "vltHelper/VltIPCRegistry.h"
#include "vltHelper/VltIPCServer.h"
#include "vltHelper/VltIPCVeltranoClient.h"

#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QTimer>
#include <QLocalSocket>
#include <QSettings>
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <vector>

#include "IpcWorld.h"
#include "MessageCatcher.h"
#include "TestSupport.h"

using ipcTest::IpcWorld;
using testing::marisco::hexBytes;
using namespace VltHelper;

namespace {

// A server of program "prg", version "1", whose receiver answers each command
// n with result n * 10 and the arguments back, and counts the requests.
class VltIPCServerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(world.valid());
        server = std::make_unique<VltIPCServer>("prg", "1");
        QObject::connect(server.get(), &VltIPCServer::si_execCommand, [this](VltIPCCommand &cmd) {
            ++requests;
            cmd.result = cmd.command * 10;
            cmd.results = cmd.args;
        });
    }

    // A connection to the server; the event loop runs while it waits, so the
    // server in this process can answer.
    std::unique_ptr<QLocalSocket> connectClient()
    {
        auto s = std::make_unique<QLocalSocket>();
        s->connectToServer(server->serverName());
        EXPECT_TRUE(IpcWorld::waitFor([&] { return s->state() == QLocalSocket::ConnectedState; }));
        return s;
    }
    // Waits until n bytes came or the server closed the connection.
    static QByteArray receive(QLocalSocket &s, int n)
    {
        QByteArray got;
        IpcWorld::waitFor([&] {
            got += s.readAll();
            return got.size() >= n || s.state() == QLocalSocket::UnconnectedState;
        });
        return got + s.readAll();
    }
    static QByteArray requestFrame(qint32 command, const QVariantList &args)
    {
        VltIPCCommand c;
        c.command = command;
        c.args = args;
        return vltIPCFrame(vltIPCRequestPayload(c));
    }
    static QByteArray replyFrame(qint32 result, const QVariantList &results)
    {
        VltIPCCommand c;
        c.result = result;
        c.results = results;
        return vltIPCFrame(vltIPCReplyPayload(c));
    }

    IpcWorld world;
    std::unique_ptr<VltIPCServer> server;
    int requests = 0;
};

TEST_F(VltIPCServerTest, RegistersItselfOnceWithItsExecutable)
{
    VltIPCServer again("prg", "1");
    VltIPCServer other("prg", "2");
    const QString org = world.configHome + "/veltrano-software";
    ASSERT_TRUE(QFileInfo::exists(org + "/prg.conf"));
    QSettings prg(org + "/prg.conf", QSettings::IniFormat);
    EXPECT_EQ(prg.value("IPCServers").toString(), "1,2");
    EXPECT_EQ(prg.value("CurrentVersion").toString(), "2");
    QSettings v1(org + "/prg/1.conf", QSettings::IniFormat);
    EXPECT_EQ(v1.value("ExePath").toString(), QCoreApplication::applicationFilePath());
    EXPECT_TRUE(QFileInfo::exists(org + "/prg/2.conf"));
    // Registered, not yet listening.
    EXPECT_FALSE(server->isListening());
    EXPECT_EQ(server->serverName(), "veltrano-software.prg.1");
}

TEST_F(VltIPCServerTest, AnswersInOrderOnAUserOnlySocket)
{
    testing::marisco::MessageCatcher messages;
    ASSERT_TRUE(server->start()) << server->lastError().toStdString();
    EXPECT_TRUE(server->start());
    const QString path = world.tmpDir + "/veltrano-software.prg.1";
    struct stat st;
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
    EXPECT_TRUE(S_ISSOCK(st.st_mode));
    EXPECT_EQ(st.st_mode & 0077, 0u);

    auto s = connectClient();
    // The reply to command 0 by hand: result, count, an int 3.
    QObject::disconnect(server.get(), nullptr, nullptr, nullptr);
    QObject::connect(server.get(), &VltIPCServer::si_execCommand, [this](VltIPCCommand &cmd) {
        ++requests;
        cmd.result = cmd.command == 0 ? 0 : 1;
        if (cmd.command == 0)
            cmd.results.append(3);
    });
    s->write(hexBytes("08 00 00 00  00 00 00 00  00 00 00 00"));
    EXPECT_EQ(receive(*s, 17).toHex(' '),
              hexBytes("11 00 00 00 00 00 00 00 00 00 00 01 00 00 00 02 00 00 00 00 03").toHex(' '));
    EXPECT_TRUE(messages.messages().contains("VltIPCServer::on_newConnection"));

    // Two requests in one write: two replies, in order.
    s->write(requestFrame(5, {}) + requestFrame(0, {}));
    const QByteArray both = replyFrame(1, {}) + replyFrame(0, {3});
    EXPECT_EQ(receive(*s, both.size()), both);
    EXPECT_EQ(requests, 3);
}

TEST_F(VltIPCServerTest, RequestInPiecesIsAnsweredWhenComplete)
{
    ASSERT_TRUE(server->start());
    auto s = connectClient();
    const QByteArray frame = requestFrame(3, {QString("/tmp/x.vltx"), true});
    for (int i = 0; i < frame.size() - 1; ++i) {
        s->write(frame.mid(i, 1));
        s->flush();
        QCoreApplication::processEvents();
    }
    // Everything but the last byte: the server waits without blocking.
    EXPECT_TRUE(IpcWorld::waitFor([] { return true; }));
    EXPECT_EQ(requests, 0);
    s->write(frame.right(1));
    const QByteArray expected = replyFrame(30, {QString("/tmp/x.vltx"), true});
    EXPECT_EQ(receive(*s, expected.size()), expected);
    EXPECT_EQ(requests, 1);
}

struct BadFrameCase
{
    const char *name;
    QByteArray bytes;
};

class VltIPCServerBadFrame : public VltIPCServerTest, public ::testing::WithParamInterface<BadFrameCase>
{
};

// The connection is closed without a reply and without a request reaching the
// receiver; a good request before it on the same connection was answered, and
// another connection is answered afterwards.
TEST_P(VltIPCServerBadFrame, ClosesOnlyThatConnection)
{
    ASSERT_TRUE(server->start());
    auto bystander = connectClient();
    auto bad = connectClient();
    bad->write(requestFrame(1, {}) + GetParam().bytes);
    const QByteArray first = replyFrame(10, {});
    const QByteArray got = receive(*bad, first.size() + 1);
    EXPECT_TRUE(IpcWorld::waitFor([&] { return bad->state() == QLocalSocket::UnconnectedState; }));
    EXPECT_EQ(got + bad->readAll(), first);
    EXPECT_EQ(requests, 1);

    bystander->write(requestFrame(2, {QString("ok")}));
    const QByteArray expected = replyFrame(20, {QString("ok")});
    EXPECT_EQ(receive(*bystander, expected.size()), expected);
    EXPECT_EQ(requests, 2);
}

QByteArray lengthOnly(const char *hex) { return hexBytes(hex); }
QByteArray framed(const char *payloadHex) { return vltIPCFrame(hexBytes(payloadHex)); }

INSTANTIATE_TEST_SUITE_P(
    Frames, VltIPCServerBadFrame,
    ::testing::Values(
        BadFrameCase{"NegativeLength", lengthOnly("ff ff ff ff")},
        BadFrameCase{"LengthAboveTheCap", lengthOnly("01 00 10 00") + QByteArray(64, 'x')},
        BadFrameCase{"HugeLength", lengthOnly("00 00 00 7f")},
        BadFrameCase{"EmptyPayload", lengthOnly("00 00 00 00")},
        BadFrameCase{"CountBeyondTheBytes", framed("00 00 00 01  7f ff ff ff  00 00 00 02 00 00 00 00 03")},
        BadFrameCase{"NestedList", framed("00 00 00 01  00 00 00 01  00 00 00 09 00 00 00 00 00")},
        BadFrameCase{"UnknownType", framed("00 00 00 01  00 00 00 01  00 00 00 1a 00 00 00 00 00")},
        BadFrameCase{"BytesLeftOver", framed("00 00 00 01  00 00 00 00  00")}),
    [](const ::testing::TestParamInfo<BadFrameCase> &i) { return std::string(i.param.name); });

// A name that another process serves stays with it: no second socket, no
// takeover, and that server goes on answering.
TEST_F(VltIPCServerTest, LiveNameIsLeftToItsServer)
{
    ASSERT_TRUE(world.startPeer());
    VltIPCServer second("veltrano", "8");
    testing::marisco::MessageCatcher messages;
    EXPECT_FALSE(second.start());
    EXPECT_TRUE(second.nameServedElsewhere());
    EXPECT_FALSE(second.isListening());
    EXPECT_TRUE(second.lastError().startsWith("Fehler beim Starten des IPC-Servers von 'veltrano 8': "))
        << second.lastError().toStdString();
    EXPECT_FALSE(messages.messages().filter("VltIPCServer::start").isEmpty());

    VltIPCVeltranoClient client("8");
    ASSERT_TRUE(client.tryConnect()) << client.lastError().toStdString();
    EXPECT_EQ(client.serverVersion(), 18);
    EXPECT_EQ(world.commandNumbers(), QList<int>{0});
}

// A socket nobody accepts on any more (its program crashed) is taken over.
TEST_F(VltIPCServerTest, StaleSocketIsTakenOver)
{
    const QByteArray path = QFile::encodeName(world.tmpDir + "/veltrano-software.prg.1");
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_un addr;
    std::memset(&addr, 0, sizeof addr);
    addr.sun_family = AF_UNIX;
    ASSERT_LT(size_t(path.size()), sizeof addr.sun_path);
    std::memcpy(addr.sun_path, path.constData(), size_t(path.size()));
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr), 0);
    ::close(fd);
    ASSERT_TRUE(QFileInfo::exists(QFile::decodeName(path)));

    ASSERT_TRUE(server->start()) << server->lastError().toStdString();
    EXPECT_FALSE(server->nameServedElsewhere());
    auto s = connectClient();
    s->write(requestFrame(4, {}));
    const QByteArray expected = replyFrame(40, {});
    EXPECT_EQ(receive(*s, expected.size()), expected);
}

TEST_F(VltIPCServerTest, ListenFailureNamesProgramAndReason)
{
    // A temporary folder so deep that no socket name fits below it.
    const QString deep = world.tmpDir + "/" + QString(100, 'd');
    ASSERT_TRUE(QDir().mkpath(deep));
    qputenv("TMPDIR", deep.toUtf8());
    EXPECT_FALSE(server->start());
    qputenv("TMPDIR", world.tmpDir.toUtf8());
    EXPECT_FALSE(server->nameServedElsewhere());
    EXPECT_FALSE(server->isListening());
    EXPECT_TRUE(server->lastError().startsWith("Fehler beim Starten des IPC-Servers von 'prg 1': "));
    EXPECT_GT(server->lastError().size(), QString("Fehler beim Starten des IPC-Servers von 'prg 1': ").size());
    // It can start where the name fits.
    EXPECT_TRUE(server->start());
}

// A peer opening connections beyond the cap and parking a partial frame on
// each: the connections beyond are closed at once, the partial ones when the
// idle time-out passes, with the bytes they held given back; afterwards a
// normal request is answered.
TEST_F(VltIPCServerTest, ManyConnectionsWithPartialFramesThenANormalRequest)
{
    ASSERT_TRUE(server->start());
    constexpr int BEYOND = 8;
    constexpr int PARKED = 64 * 1024;
    // The length announces a whole payload, only part of it comes.
    const QByteArray partial = hexBytes("00 00 10 00") + QByteArray(PARKED, 'p');
    std::vector<std::unique_ptr<QLocalSocket>> peers;
    for (int i = 0; i < VltIPCServer::MAX_CONNECTIONS + BEYOND; ++i) {
        peers.push_back(std::make_unique<QLocalSocket>());
        peers.back()->connectToServer(server->serverName());
        peers.back()->write(partial);
    }
    const auto closed = [&] {
        return int(std::count_if(peers.begin(), peers.end(),
                                 [](const auto &p) { return p->state() == QLocalSocket::UnconnectedState; }));
    };
    ASSERT_TRUE(IpcWorld::waitFor([&] {
        return closed() == BEYOND && server->connectionCount() == VltIPCServer::MAX_CONNECTIONS
            && server->bufferedBytes() == qint64(VltIPCServer::MAX_CONNECTIONS) * (4 + PARKED);
    })) << closed() << " closed, " << server->connectionCount() << " open, " << server->bufferedBytes();
    EXPECT_EQ(requests, 0);

    server->setIdleTimeoutMs(100);
    ASSERT_TRUE(IpcWorld::waitFor([&] { return server->connectionCount() == 0; }));
    EXPECT_EQ(server->bufferedBytes(), 0);
    EXPECT_TRUE(IpcWorld::waitFor([&] { return closed() == int(peers.size()); }));

    // A connection that completes its frames in time stays and is answered.
    server->setIdleTimeoutMs(VltIPCServer::IDLE_TIMEOUT_MS);
    auto s = connectClient();
    s->write(requestFrame(6, {QString("danach")}));
    const QByteArray expected = replyFrame(60, {QString("danach")});
    EXPECT_EQ(receive(*s, expected.size()), expected);
    EXPECT_EQ(requests, 1);
    EXPECT_EQ(server->connectionCount(), 1);
}

// A receiver that runs a dialog (an event loop of its own) while its peer
// closes the connection: the request was taken out of the connection first,
// the dialog runs outside the socket's signal, the reply to the gone peer is
// dropped and the server goes on answering others.
TEST_F(VltIPCServerTest, ReceiverRunsADialogWhileItsPeerGoes)
{
    ASSERT_TRUE(server->start());
    QObject::disconnect(server.get(), nullptr, nullptr, nullptr);
    QLocalSocket *gone = nullptr;
    QObject::connect(server.get(), &VltIPCServer::si_execCommand, [&](VltIPCCommand &cmd) {
        ++requests;
        cmd.result = cmd.command * 10;
        if (cmd.command != 1)
            return;
        QDialog box;
        QTimer::singleShot(0, &box, [&] {
            gone->abort();
            // Let the server see the end of the connection while the dialog runs.
            IpcWorld::waitFor([&] { return server->connectionCount() == 1; }, 5000);
            box.accept();
        });
        box.exec();
    });
    auto first = connectClient();
    gone = first.get();
    auto other = connectClient();
    first->write(requestFrame(1, {}) + requestFrame(2, {}));
    ASSERT_TRUE(IpcWorld::waitFor([&] { return requests == 1 && server->connectionCount() == 1; }));
    // Deleted later, never inside one of its signals: the event loop finishes it off.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    other->write(requestFrame(3, {}));
    const QByteArray expected = replyFrame(30, {});
    EXPECT_EQ(receive(*other, expected.size()), expected);
    // The second request of the gone peer was never served.
    EXPECT_EQ(requests, 2);
}

// Fills every free file descriptor below a lowered limit but one; undone on
// destruction.
class DescriptorsUsedUp
{
public:
    DescriptorsUsedUp()
    {
        getrlimit(RLIMIT_NOFILE, &m_old);
        int highest = 2;
        for (const QString &entry : QDir("/proc/self/fd").entryList(QDir::Files | QDir::System | QDir::NoDotAndDotDot))
            highest = qMax(highest, entry.toInt());
        rlimit low = m_old;
        low.rlim_cur = rlim_t(highest + 8);
        setrlimit(RLIMIT_NOFILE, &low);
        int fd;
        while ((fd = ::dup(0)) >= 0)
            m_fillers.push_back(fd);
        if (!m_fillers.empty()) {
            ::close(m_fillers.back());
            m_fillers.pop_back();
        }
    }
    ~DescriptorsUsedUp() { release(); }
    void release()
    {
        for (int fd : m_fillers)
            ::close(fd);
        m_fillers.clear();
        setrlimit(RLIMIT_NOFILE, &m_old);
    }

private:
    rlimit m_old{};
    std::vector<int> m_fillers;
};

struct GoneCase
{
    const char *name;
    bool descriptorsUsedUp; // else the socket file is removed by someone
};

class VltIPCServerSocketGone : public VltIPCServerTest, public ::testing::WithParamInterface<GoneCase>
{
};

// Qt's server closes and removes its socket when accepting fails and tells
// nobody; a socket file removed by someone else leaves it deaf as well. The
// server listens again and answers.
TEST_P(VltIPCServerSocketGone, ListensAgainAndAnswers)
{
    ASSERT_TRUE(server->start());
    const QString path = world.tmpDir + "/" + server->serverName();
    ASSERT_TRUE(QFileInfo::exists(path));
    if (GetParam().descriptorsUsedUp) {
        DescriptorsUsedUp used;
        // The client takes the last descriptor: the server's accept has none.
        QLocalSocket client;
        client.connectToServer(server->serverName());
        ASSERT_TRUE(IpcWorld::waitFor([&] { return !QFileInfo::exists(path); }, 10000));
        used.release();
    } else {
        ASSERT_TRUE(QFile::remove(path));
    }
    ASSERT_TRUE(IpcWorld::waitFor([&] { return server->reopenCount() == 1; }));
    EXPECT_TRUE(QFileInfo::exists(path));
    auto s = connectClient();
    s->write(requestFrame(7, {}));
    const QByteArray expected = replyFrame(70, {});
    EXPECT_EQ(receive(*s, expected.size()), expected);
}

INSTANTIATE_TEST_SUITE_P(Causes, VltIPCServerSocketGone,
                         ::testing::Values(GoneCase{"DescriptorsUsedUp", true}, GoneCase{"SocketRemoved", false}),
                         [](const ::testing::TestParamInfo<GoneCase> &i) { return std::string(i.param.name); });

} // namespace
