/*
 * Decides at start-up whether this process stays or hands over to its group's primary; the group's
 * state lives in d, which is null until joinInstanceGroup() and stays set only in admitted
 * instances.
 */
#include "SingleApplication.h"

#include <QLocalSocket>

#include <cstdlib>

#include "SingleApplicationPrivate.h"

namespace VltHelper {

SingleApplication::SingleApplication(int &argc, char **argv, bool joinGroup)
    : QApplication(argc, argv)
{
    if (joinGroup)
        joinInstanceGroup(false, PerUser, 100);
}

SingleApplication::~SingleApplication()
{
    delete d;
}

void SingleApplication::joinInstanceGroup(bool allowSecondary, int options, int timeoutMs)
{
    if (d)
        return;
    d = new SingleApplicationPrivate(this);
    d->options = options;
    d->groupName = SingleApplicationPrivate::makeGroupName(options);
    if (d->join(allowSecondary, timeoutMs))
        return;
    d->connectToPrimaryInstance(timeoutMs, SingleApplicationPrivate::KindNew);
    // exit() does not unwind the stack, so d is deleted here to close the socket and release the
    // shared block.
    delete d;
    d = nullptr;
    ::exit(0);
}

bool SingleApplication::isSecondaryInstance() const
{
    // A primary that loses its part to another start drops its server and counts as secondary from
    // then on.
    return !d || !d->server;
}

bool SingleApplication::sendToPrimary(const QByteArray &message, int timeoutMs)
{
    if (isSecondaryInstance() && d) {
        // KindReconnect does not make the primary emit instanceStarted().
        d->connectToPrimaryInstance(timeoutMs, SingleApplicationPrivate::KindReconnect);
        if (d->socket->state() != QLocalSocket::ConnectedState)
            return false;
        d->socket->write(message);
        const bool flushed = d->socket->flush();
        d->socket->waitForBytesWritten(timeoutMs);
        return flushed;
    }
    return false;
}

uint SingleApplication::instanceNumber() const
{
    return d ? d->instanceNumber : 0;
}

QString SingleApplication::groupName() const
{
    return d ? d->groupName : QString();
}

} // namespace VltHelper
