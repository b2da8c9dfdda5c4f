#pragma once
// A world of its own for a command-channel test: a TMPDIR (the servers'
// sockets; under /tmp, since a socket's path must stay short) and a settings
// store (the registry), both set in this process's environment so that every
// peer program it starts, directly or through a client's detached start,
// shares them. The peer program (marisco-ipc-peer) records into peerDir; the
// world ends every peer that recorded its process id there.
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <csignal>
#include <memory>
#include <vector>

#include <sys/types.h>
#include <sys/wait.h>

namespace ipcTest {

class IpcWorld
{
public:
    IpcWorld()
    {
        m_oldTmp = qgetenv("TMPDIR");
        m_oldConfig = qgetenv("XDG_CONFIG_HOME");
        tmpDir = m_root.path() + "/t";
        configHome = m_root.path() + "/cfg";
        peerDir = m_root.path() + "/peer";
        for (const QString &d : {tmpDir, configHome, peerDir})
            QDir().mkpath(d);
        qputenv("TMPDIR", tmpDir.toUtf8());
        qputenv("XDG_CONFIG_HOME", configHome.toUtf8());
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, configHome);
        qputenv("MARISCO_IPC_PEER_DIR", peerDir.toUtf8());
        setPeer("8", 18, 0);
        peerExe = QCoreApplication::applicationDirPath() + "/marisco-ipc-peer";
    }
    ~IpcWorld()
    {
        std::vector<qint64> direct;
        for (auto &p : m_started)
            direct.push_back(p->processId());
        killPeers();
        // Peers that a client started detached: ours too, ended by their
        // recorded ids.
        for (qint64 pid : peerPids())
            if (pid > 0 && std::find(direct.begin(), direct.end(), pid) == direct.end())
                ::kill(pid_t(pid), SIGKILL);
        qputenv("TMPDIR", m_oldTmp);
        qputenv("XDG_CONFIG_HOME", m_oldConfig);
        qunsetenv("MARISCO_IPC_PEER_DIR");
        qunsetenv("MARISCO_IPC_PEER_DIE_ON_OPEN");
    }
    IpcWorld(const IpcWorld &) = delete;
    IpcWorld &operator=(const IpcWorld &) = delete;

    bool valid() const { return m_root.isValid() && QFile::exists(peerExe); }

    // What the next peer serves and answers (its environment).
    static void setPeer(const QString &serverVersion, int commandVersion, int openResult)
    {
        qputenv("MARISCO_IPC_PEER_SERVER", serverVersion.toUtf8());
        qputenv("MARISCO_IPC_PEER_VERSION", QByteArray::number(commandVersion));
        qputenv("MARISCO_IPC_PEER_RESULT", QByteArray::number(openResult));
        qunsetenv("MARISCO_IPC_PEER_DIE_ON_OPEN");
    }
    // The next peer ends without an answer to an open command.
    static void setPeerDiesOnOpen() { qputenv("MARISCO_IPC_PEER_DIE_ON_OPEN", "1"); }

    // Starts a peer and waits until it listens (or ends); true when it listens.
    bool startPeer()
    {
        const int before = int(peerPids().size());
        auto p = std::make_unique<QProcess>();
        p->setProgram(peerExe);
        p->start();
        if (!p->waitForStarted(10000))
            return false;
        QProcess *raw = p.get();
        m_started.push_back(std::move(p));
        return waitFor([&] { return int(peerPids().size()) > before || raw->state() == QProcess::NotRunning; })
               && int(peerPids().size()) > before;
    }
    // Ends the directly started peers as a crash would.
    void killPeers()
    {
        for (auto &p : m_started) {
            if (p->state() == QProcess::NotRunning)
                continue;
            p->kill();
            p->waitForFinished(10000);
        }
    }

    // The peer's records, in order.
    std::vector<QJsonObject> records() const
    {
        std::vector<QJsonObject> out;
        QFile f(peerDir + "/log.jsonl");
        if (!f.open(QIODevice::ReadOnly))
            return out;
        for (const QByteArray &line : f.readAll().split('\n'))
            if (!line.isEmpty())
                out.push_back(QJsonDocument::fromJson(line).object());
        return out;
    }
    std::vector<QJsonObject> commands() const
    {
        std::vector<QJsonObject> out;
        for (const QJsonObject &o : records())
            if (o["event"].toString() == "command")
                out.push_back(o);
        return out;
    }
    QList<int> commandNumbers() const
    {
        QList<int> out;
        for (const QJsonObject &o : commands())
            out << o["command"].toInt();
        return out;
    }
    std::vector<qint64> peerPids() const
    {
        std::vector<qint64> out;
        for (const QJsonObject &o : records())
            if (o["event"].toString() == "listening")
                out.push_back(qint64(o["pid"].toDouble()));
        return out;
    }

    // Runs the event loop until the condition holds; false when it did not
    // within a generous bound (only a broken run gets there).
    template <typename Cond>
    static bool waitFor(Cond cond, int boundMs = 30000)
    {
        QElapsedTimer clock;
        clock.start();
        while (!cond()) {
            if (clock.elapsed() > boundMs)
                return false;
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            QThread::msleep(5);
        }
        return true;
    }

    QString tmpDir, configHome, peerDir, peerExe;

private:
    QTemporaryDir m_root{"/tmp/marisco-ipc-XXXXXX"};
    QByteArray m_oldTmp, m_oldConfig;
    std::vector<std::unique_ptr<QProcess>> m_started;
};

} // namespace ipcTest
