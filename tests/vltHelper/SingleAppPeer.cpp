// A small program that joins an instance group the way the desktop program
// does and reports on stdout, one line each: "group <name>", "role primary" or
// "role secondary", "number <n>", "sent 1|0" after --send, and then, while it
// runs, "started" for instanceStarted and "message <id> <hex bytes>" for
// receivedMessage. It ends on "quit" or at the end of its standard input.
//
//   marisco-singleapp-peer [--options N] [--allow-secondary] [--join-at-start]
//                          [--send TEXT] [--quit-after-join]
// --join-at-start joins inside the constructor (no secondary instances, per
// user); a start that is not admitted then ends with 0 before any report.
#include <QByteArray>
#include <QSocketNotifier>

#include <cstdio>
#include <cstring>
#include <unistd.h>

#include "vltHelper/SingleApplication.h"

namespace {

void report(const QByteArray &line)
{
    std::fputs(line.constData(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char **argv)
{
    int options = VltHelper::SingleApplication::PerUser | VltHelper::SingleApplication::NotifyPrimaryOfSecondary;
    bool allowSecondary = false, joinAtStart = false, quitAfterJoin = false, send = false;
    QByteArray message;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--options") == 0 && i + 1 < argc)
            options = std::atoi(argv[++i]);
        else if (std::strcmp(argv[i], "--allow-secondary") == 0)
            allowSecondary = true;
        else if (std::strcmp(argv[i], "--join-at-start") == 0)
            joinAtStart = true;
        else if (std::strcmp(argv[i], "--quit-after-join") == 0)
            quitAfterJoin = true;
        else if (std::strcmp(argv[i], "--send") == 0 && i + 1 < argc) {
            send = true;
            message = argv[++i];
        }
    }
    // The group name is made of these: set before joining.
    QCoreApplication::setOrganizationName(QStringLiteral("marisco-tests"));
    QCoreApplication::setOrganizationDomain(QStringLiteral("tests.invalid"));
    QCoreApplication::setApplicationName(QStringLiteral("SingleAppPeer"));
    VltHelper::SingleApplication app(argc, argv, joinAtStart);
    if (!joinAtStart)
        app.joinInstanceGroup(allowSecondary, options, 100);

    report("group " + app.groupName().toLatin1());
    report(app.isSecondaryInstance() ? "role secondary" : "role primary");
    report("number " + QByteArray::number(app.instanceNumber()));
    QObject::connect(&app, &VltHelper::SingleApplication::instanceStarted, [] { report("started"); });
    QObject::connect(&app, &VltHelper::SingleApplication::receivedMessage, [](uint id, const QByteArray &bytes) {
        report("message " + QByteArray::number(id) + ' ' + bytes.toHex());
    });
    if (send)
        report(QByteArray("sent ") + (app.sendToPrimary(message, 100) ? '1' : '0'));
    if (quitAfterJoin)
        return 0;

    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QByteArray pending;
    QObject::connect(&input, &QSocketNotifier::activated, [&] {
        char buffer[256];
        const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (n <= 0) {
            input.setEnabled(false);
            app.quit();
            return;
        }
        pending.append(buffer, int(n));
        if (pending.contains("quit\n"))
            app.quit();
    });
    return app.exec();
}
