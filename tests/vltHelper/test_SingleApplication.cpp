// Single instance with real processes and sockets: a peer program joins like
// the desktop program and reports; every test has a TMPDIR of its own (the
// block's key file and the server's socket lie there). The connect message and
// the group name are checked against bytes and digests written out by hand.
#include "vltHelper/SingleApplication.h"
#include "vltHelper/SingleApplicationPrivate.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLocalSocket>
#include <QRegularExpression>
#include <QSharedMemory>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "LineProcess.h"
#include "TestSupport.h"

using testing::marisco::LineProcess;
using VltHelper::SingleApplicationPrivate;

namespace {

// ---------------------------------------------------------------- bytes

struct ChecksumCase
{
    quint16 checksum;
    const char *hex;
};

class SingleApplicationPrivateChecksum : public ::testing::TestWithParam<ChecksumCase>
{
};

TEST_P(SingleApplicationPrivateChecksum, DigitsInBase256)
{
    EXPECT_EQ(SingleApplicationPrivate::checksumText(GetParam().checksum).toHex(' '),
              QByteArray(GetParam().hex));
}

INSTANTIATE_TEST_SUITE_P(Digits, SingleApplicationPrivateChecksum,
                         ::testing::Values(ChecksumCase{0, "30"}, ChecksumCase{9, "39"}, ChecksumCase{10, "61"},
                                           ChecksumCase{35, "7a"}, ChecksumCase{208, "27"},
                                           ChecksumCase{255, "56"}, ChecksumCase{256, "31 30"},
                                           ChecksumCase{0x5803, "af 33"}, ChecksumCase{0xbf10, "16 67"},
                                           ChecksumCase{0xffff, "56 56"}));

struct MessageCase
{
    const char *group;
    char kind;
    quint32 number;
    const char *hex;
};

class SingleApplicationPrivateMessage : public ::testing::TestWithParam<MessageCase>
{
};

// Name, kind, number little-endian, then the CRC-16 (ISO 3309) of those bytes
// in its digit form: checksums below 10, below 256 and from 256.
TEST_P(SingleApplicationPrivateMessage, GoldenBytes)
{
    const MessageCase &c = GetParam();
    EXPECT_EQ(SingleApplicationPrivate::connectMessage(c.group, c.kind, c.number).toHex(' '), QByteArray(c.hex));
}

INSTANTIATE_TEST_SUITE_P(
    Groups, SingleApplicationPrivateMessage,
    ::testing::Values(
        // checksum 0x0005: one digit below 10
        MessageCase{"g18423", 'S', 1, "67 31 38 34 32 33 53 01 00 00 00 35"},
        // 0x00d0: one digit from 10 (208 + 87 wraps to 0x27)
        MessageCase{"g166", 'S', 1, "67 31 36 36 53 01 00 00 00 27"},
        // 0x019d: two digits, the high one below 10
        MessageCase{"g30", 'S', 1, "67 33 30 53 01 00 00 00 31 f4"},
        // 0x5803: two digits, the low one below 10
        MessageCase{"g1", 'S', 1, "67 31 53 01 00 00 00 af 33"},
        // 0xbf10: both digits wrap
        MessageCase{"g28", 'S', 1, "67 32 38 53 01 00 00 00 16 67"}));

struct GroupNameCase
{
    int options;
    const char *name;
};

class SingleApplicationPrivateGroupName : public ::testing::TestWithParam<GroupNameCase>
{
};

// SHA-256 over "SingleApplication", the names, the version unless 8, the
// lower-cased path unless 16, the user with 1; Base64 with "/" as "_".
TEST_P(SingleApplicationPrivateGroupName, DigestOfTheIdentity)
{
    EXPECT_EQ(SingleApplicationPrivate::makeGroupName(GetParam().options, "Veltrano Marisco/1", "veltrano-software",
                                                      "veltrano.com", "2.1", "/opt/Marisco/bin/Marisco", "alice"),
              QString(GetParam().name));
}

INSTANTIATE_TEST_SUITE_P(Options, SingleApplicationPrivateGroupName,
                         ::testing::Values(GroupNameCase{0, "CcgYvMDHOG71chhnwPA5mVQTlfxmXCFJPSf1ogteSlc="},
                                           GroupNameCase{4, "CcgYvMDHOG71chhnwPA5mVQTlfxmXCFJPSf1ogteSlc="},
                                           GroupNameCase{1, "LqlnCnsEWVjqQ3qh3hT3wtT2PekD+gN1fQY2DXvLMa0="},
                                           GroupNameCase{5, "LqlnCnsEWVjqQ3qh3hT3wtT2PekD+gN1fQY2DXvLMa0="},
                                           GroupNameCase{8, "3Z9jWrWPhQx1tpMUWmAThBX0rSu0bdBMLNStLQWJWe0="},
                                           GroupNameCase{16, "nKiI_Wksn7ooXhba8mpNMUzX7R_WOihkEVsGwhjJBm4="},
                                           GroupNameCase{25, "uNEJ1r7Gf7gYEuhxdrYF_h5161t_beqmxXKV6IuRt58="}));

// ---------------------------------------------------------------- processes

// A group of peers sharing one TMPDIR. The folder lies in /tmp: a local
// socket's path must stay short.
class SingleApplication : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(tmp.isValid());
        peerExe = QCoreApplication::applicationDirPath() + "/marisco-singleapp-peer";
        ASSERT_TRUE(QFile::exists(peerExe));
    }

    // Starts a peer; its reports are read in their order (group, role, number).
    std::unique_ptr<LineProcess> startPeer(const QStringList &args, const QString &exe = QString())
    {
        auto peer = std::make_unique<LineProcess>();
        const auto env = testing::marisco::childEnvironment({"TMPDIR=" + tmp.path(), "QT_QPA_PLATFORM=offscreen"});
        EXPECT_TRUE(peer->start(exe.isEmpty() ? peerExe : exe, args, env));
        return peer;
    }

    static QString role(LineProcess &peer) { return peer.waitForLine("role ").mid(5); }
    static QString number(LineProcess &peer) { return peer.waitForLine("number ").mid(7); }
    static QString group(LineProcess &peer) { return peer.waitForLine("group ").mid(6); }

    QTemporaryDir tmp{"/tmp/marisco-sa-XXXXXX"};
    QString peerExe;
};

TEST_F(SingleApplication, SecondStartAnnouncesItselfAndSendsToThePrimary)
{
    auto primary = startPeer({});
    EXPECT_EQ(role(*primary), "primary");
    EXPECT_EQ(number(*primary), "0");

    auto second = startPeer({"--allow-secondary", "--options", "5", "--send", "hello"});
    EXPECT_EQ(role(*second), "secondary");
    EXPECT_EQ(number(*second), "1");
    EXPECT_EQ(second->waitForLine("sent "), "sent 1");

    EXPECT_EQ(primary->waitForLine("started"), "started");
    EXPECT_EQ(primary->waitForLine("message "), "message 1 " + QByteArray("hello").toHex());
    EXPECT_EQ(second->finish(), 0);
    EXPECT_EQ(primary->finish(), 0);
}

TEST_F(SingleApplication, StartThatIsNotAdmittedAnnouncesItselfAndEndsWithZero)
{
    auto primary = startPeer({});
    EXPECT_EQ(role(*primary), "primary");
    auto refused = startPeer({"--join-at-start"});
    EXPECT_EQ(refused->finish(), 0);
    EXPECT_TRUE(refused->lines().isEmpty()) << refused->lines().join('|').toStdString();
    EXPECT_EQ(primary->waitForLine("started"), "started");
    EXPECT_EQ(primary->finish(), 0);
}

TEST_F(SingleApplication, CopyInAnotherFolderFormsItsOwnGroup)
{
    const QString copy = tmp.path() + "/copy/marisco-singleapp-peer";
    ASSERT_TRUE(QDir().mkpath(tmp.path() + "/copy"));
    ASSERT_TRUE(QFile::copy(peerExe, copy));
    auto original = startPeer({});
    const QString originalGroup = group(*original);
    EXPECT_EQ(role(*original), "primary");
    auto other = startPeer({"--allow-secondary"}, copy);
    const QString otherGroup = group(*other);
    EXPECT_EQ(role(*other), "primary");
    ASSERT_FALSE(originalGroup.isEmpty());
    EXPECT_NE(otherGroup, originalGroup);
    EXPECT_EQ(other->finish(), 0);
    EXPECT_EQ(original->finish(), 0);
}

TEST_F(SingleApplication, NextStartAfterThePrimaryEndedIsPrimaryAndTheCountGoesOn)
{
    auto first = startPeer({});
    EXPECT_EQ(role(*first), "primary");
    auto second = startPeer({"--allow-secondary"});
    EXPECT_EQ(role(*second), "secondary");
    EXPECT_EQ(number(*second), "1");
    EXPECT_EQ(first->finish(), 0);

    auto third = startPeer({"--allow-secondary"});
    EXPECT_EQ(role(*third), "primary");
    EXPECT_EQ(number(*third), "0");
    auto fourth = startPeer({"--allow-secondary", "--send", "x"});
    EXPECT_EQ(role(*fourth), "secondary");
    EXPECT_EQ(number(*fourth), "2");
    EXPECT_EQ(third->waitForLine("message "), "message 2 " + QByteArray("x").toHex());
    EXPECT_EQ(fourth->finish(), 0);
    EXPECT_EQ(second->finish(), 0);
    EXPECT_EQ(third->finish(), 0);
}

// A crashed primary leaves the block saying "primary": the next start finds
// nobody at the server and takes over, even when it admits no secondaries.
TEST_F(SingleApplication, CrashedPrimaryIsTakenOver)
{
    auto first = startPeer({});
    EXPECT_EQ(role(*first), "primary");
    auto second = startPeer({"--allow-secondary"});
    EXPECT_EQ(number(*second), "1");
    first->kill();

    auto next = startPeer({"--join-at-start"});
    EXPECT_EQ(role(*next), "primary");
    EXPECT_EQ(number(*next), "0");
    // It really serves the group: a later refused start reaches it, and the
    // count was not reset.
    auto refused = startPeer({"--join-at-start"});
    EXPECT_EQ(refused->finish(), 0);
    EXPECT_EQ(next->waitForLine("started"), "started");
    auto third = startPeer({"--allow-secondary"});
    EXPECT_EQ(number(*third), "2");
    EXPECT_EQ(third->finish(), 0);
    EXPECT_EQ(second->finish(), 0);
    EXPECT_EQ(next->finish(), 0);
}

// ---------------------------------------------------------------- bad peers

struct BadPeerCase
{
    const char *name;
    // The bytes sent, from the good connect message of number 7.
    QByteArray (*make)(const QByteArray &good);
};

class SingleApplicationBadPeer : public SingleApplication, public ::testing::WithParamInterface<BadPeerCase>
{
};

// The connection is closed and no signal comes; a good message afterwards still
// arrives, so the primary lives and reports what it gets.
TEST_P(SingleApplicationBadPeer, ClosedWithoutSignal)
{
    auto primary = startPeer({});
    const QString name = group(*primary);
    EXPECT_EQ(role(*primary), "primary");
    const QByteArray good = SingleApplicationPrivate::connectMessage(name, 'R', 7);

    QLocalSocket bad;
    bad.connectToServer(tmp.path() + "/" + name);
    ASSERT_TRUE(bad.waitForConnected(10000));
    bad.write(GetParam().make(good));
    bad.flush();
    EXPECT_TRUE(bad.state() == QLocalSocket::UnconnectedState || bad.waitForDisconnected(10000));

    QLocalSocket after;
    after.connectToServer(tmp.path() + "/" + name);
    ASSERT_TRUE(after.waitForConnected(10000));
    after.write(good + "after");
    after.flush();
    EXPECT_EQ(primary->waitForLine("message "), "message 7 " + QByteArray("after").toHex());
    after.disconnectFromServer();
    EXPECT_EQ(primary->finish(), 0);
    EXPECT_FALSE(primary->lines().contains("started"));
    EXPECT_EQ(primary->lines().filter("message ").size(), 1) << primary->lines().join('|').toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SingleApplicationBadPeer,
    ::testing::Values(
        BadPeerCase{"WrongGroup",
                    [](const QByteArray &good) {
                        QByteArray b = good;
                        b[0] = char(b[0] ^ 1);
                        return b + "x";
                    }},
        BadPeerCase{"UnknownKind",
                    [](const QByteArray &good) {
                        QByteArray b = good;
                        b[44] = 'X';
                        return b + "x";
                    }},
        BadPeerCase{"WrongChecksumByte",
                    [](const QByteArray &good) {
                        QByteArray b = good;
                        b[b.size() - 1] = char(b[b.size() - 1] ^ 1);
                        return b + "x";
                    }},
        BadPeerCase{"TooFewBytes", [](const QByteArray &good) { return good.left(good.size() - 3); }}),
    [](const ::testing::TestParamInfo<BadPeerCase> &info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- limits

// A peer that parks unfinished connect messages, fills the primary's
// connections, and floods one with bytes: the unfinished ones are closed when
// their time is up, those beyond the cap at once, the flooding one too; once
// they are gone a later start's message arrives as usual.
TEST_F(SingleApplication, ManyConnectionsAndPartialMessagesThenAMessageArrives)
{
    auto primary = startPeer({});
    const QString name = group(*primary);
    EXPECT_EQ(role(*primary), "primary");
    const QString server = tmp.path() + "/" + name;
    const auto open = [&](const QByteArray &bytes) {
        auto s = std::make_unique<QLocalSocket>();
        s->connectToServer(server);
        EXPECT_TRUE(s->waitForConnected(10000));
        s->write(bytes);
        s->flush();
        return s;
    };

    std::vector<std::unique_ptr<QLocalSocket>> partial;
    for (int i = 0; i < 16; ++i)
        partial.push_back(open(SingleApplicationPrivate::connectMessage(name, 'S', 100 + i).left(40)));
    for (auto &s : partial)
        EXPECT_TRUE(s->state() == QLocalSocket::UnconnectedState || s->waitForDisconnected(30000));

    std::vector<std::unique_ptr<QLocalSocket>> announced;
    for (int i = 0; i < SingleApplicationPrivate::MAX_CONNECTIONS; ++i)
        announced.push_back(open(SingleApplicationPrivate::connectMessage(name, 'S', 200 + i)));
    // Every one announced is counted before the next arrive.
    for (int i = 0; i < SingleApplicationPrivate::MAX_CONNECTIONS; ++i)
        EXPECT_EQ(primary->waitForLine("started"), "started") << i;
    for (int i = 0; i < 4; ++i) {
        auto beyond = open(SingleApplicationPrivate::connectMessage(name, 'R', 300 + i) + "beyond");
        EXPECT_TRUE(beyond->state() == QLocalSocket::UnconnectedState || beyond->waitForDisconnected(30000)) << i;
    }
    for (auto &s : announced)
        s->disconnectFromServer();
    announced.clear();

    auto flood = open(SingleApplicationPrivate::connectMessage(name, 'R', 400));
    const QByteArray chunk(SingleApplicationPrivate::MAX_MESSAGE_BYTES / 4, 'f');
    for (int i = 0; i < 8 && flood->state() == QLocalSocket::ConnectedState; ++i) {
        flood->write(chunk);
        flood->waitForBytesWritten(10000);
    }
    // The primary reports what it got before the cap: its lines are read meanwhile.
    for (int i = 0; i < 300 && flood->state() == QLocalSocket::ConnectedState; ++i) {
        flood->waitForDisconnected(50);
        primary->waitForLine("never", 50);
    }
    EXPECT_EQ(flood->state(), QLocalSocket::UnconnectedState);

    auto later = startPeer({"--allow-secondary", "--options", "5", "--send", "ACTIVATE"});
    const QString line = "message " + number(*later) + " " + QByteArray("ACTIVATE").toHex();
    EXPECT_EQ(later->waitForLine("sent "), "sent 1");
    EXPECT_EQ(primary->waitForLine(line), line);
    EXPECT_EQ(later->finish(), 0);
    EXPECT_EQ(primary->finish(), 0);
    const QStringList lines = primary->lines();
    EXPECT_TRUE(lines.filter(QRegularExpression("^message (1[0-9][0-9]|3[0-9][0-9]) ")).isEmpty())
        << lines.join('|').toStdString();
}

// Qt's server closes and removes its socket when accepting fails (no file
// descriptors left) and tells nobody; a socket removed by someone else is the
// same to later starts. The primary listens again, so a later start finds it
// and stays secondary instead of taking over beside it.
TEST_F(SingleApplication, PrimaryListensAgainWhenItsSocketWentAway)
{
    auto primary = startPeer({});
    const QString name = group(*primary);
    EXPECT_EQ(role(*primary), "primary");
    const QString path = tmp.path() + "/" + name;
    ASSERT_TRUE(QFile::exists(path));
    ASSERT_TRUE(QFile::remove(path));
    bool back = false;
    for (int i = 0; i < 600 && !back; ++i) {
        primary->waitForLine("never", 50);
        back = QFile::exists(path);
    }
    ASSERT_TRUE(back);
    auto later = startPeer({"--allow-secondary", "--options", "5", "--send", "x"});
    EXPECT_EQ(role(*later), "secondary");
    const QString line = "message " + number(*later) + " " + QByteArray("x").toHex();
    EXPECT_EQ(primary->waitForLine(line), line);
    EXPECT_EQ(later->finish(), 0);
    EXPECT_EQ(primary->finish(), 0);
}

} // namespace
