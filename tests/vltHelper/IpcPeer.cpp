// A stand-in for the notation program on the command channel: it registers and
// serves "veltrano" in the settings store and temporary folder it inherits, and
// records every command it gets. Started by the tests directly or, detached and
// without arguments, by the client from the registered executable, so it is set
// up through its environment:
//   MARISCO_IPC_PEER_DIR      folder of its record "log.jsonl" (required)
//   MARISCO_IPC_PEER_SERVER   the version it registers and serves (default "8")
//   MARISCO_IPC_PEER_VERSION  the command version it reports (default 18)
//   MARISCO_IPC_PEER_RESULT   its result for the open commands (default 0)
//   MARISCO_IPC_PEER_DIE_ON_OPEN  when 1, it ends without an answer once it has
//                             copied a file it is asked to open (a crash)
// Each record line is a JSON object: {"event":"listening","pid":N} once, then
// {"event":"command","command":N,"args":[...],"types":[...]} per command; a file
// it is asked to open is copied beside the record ("copy": its path) before it
// answers. Command 14 answers 0 with a window handle of 0 and raises nothing
// (it has no window). Command 99 ends it; so does a lifetime of two minutes,
// so that a test that fails early leaves nothing running.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimer>

#include <unistd.h>

#include "vltHelper/VltIPCServer.h"

namespace {

constexpr int LIFETIME_MS = 120000;
constexpr int CMD_QUIT = 99;

QString g_dir;
int g_copies = 0;

void record(const QJsonObject &o)
{
    QFile log(g_dir + "/log.jsonl");
    if (log.open(QIODevice::Append)) {
        log.write(QJsonDocument(o).toJson(QJsonDocument::Compact) + "\n");
        log.close();
    }
}

int envInt(const char *name, int fallback)
{
    bool ok = false;
    const int v = qEnvironmentVariable(name).toInt(&ok);
    return ok ? v : fallback;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    g_dir = qEnvironmentVariable("MARISCO_IPC_PEER_DIR");
    if (g_dir.isEmpty() || !QDir(g_dir).exists())
        return 3;
    const QString serverVersion = qEnvironmentVariable("MARISCO_IPC_PEER_SERVER", QStringLiteral("8"));
    const int commandVersion = envInt("MARISCO_IPC_PEER_VERSION", 18);
    const int openResult = envInt("MARISCO_IPC_PEER_RESULT", 0);

    VltHelper::VltIPCServer server(QStringLiteral("veltrano"), serverVersion);
    QObject::connect(
        &server, &VltHelper::VltIPCServer::si_execCommand, &server,
        [&](VltHelper::VltIPCCommand &cmd) {
            QJsonArray args, types;
            for (const QVariant &v : cmd.args) {
                args.append(QJsonValue::fromVariant(v));
                types.append(v.userType());
            }
            QJsonObject o{{"event", "command"}, {"command", cmd.command}, {"args", args}, {"types", types}};
            cmd.result = 1;
            switch (cmd.command) {
            case 0:
                cmd.result = 0;
                cmd.results = {commandVersion};
                break;
            case 14:
                cmd.result = 0;
                cmd.results = {QVariant(qulonglong(0))};
                break;
            case 16:
            case 17: {
                const QString file = cmd.args.value(0).toString();
                const QString copy = QString("%1/received-%2.vltx").arg(g_dir).arg(g_copies++);
                o["copy"] = QFile::copy(file, copy) ? copy : QString();
                if (qEnvironmentVariable("MARISCO_IPC_PEER_DIE_ON_OPEN") == "1") {
                    record(o);
                    ::_exit(1);
                }
                cmd.result = openResult;
                if (cmd.command == 17 && openResult == 0)
                    cmd.results = {cmd.args.value(1).toString()};
                break;
            }
            case CMD_QUIT:
                cmd.result = 0;
                QTimer::singleShot(0, &app, &QCoreApplication::quit);
                break;
            default:
                break;
            }
            record(o);
        },
        Qt::DirectConnection);
    if (!server.start()) {
        record({{"event", "failed"}, {"error", server.lastError()}});
        return 2;
    }
    record({{"event", "listening"}, {"pid", qint64(QCoreApplication::applicationPid())}});
    QTimer::singleShot(LIFETIME_MS, &app, &QCoreApplication::quit);
    return app.exec();
}
