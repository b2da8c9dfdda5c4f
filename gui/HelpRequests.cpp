/*
 * Routes help requests through one replaceable handler, kept in a function-local static that is
 * built on first use, so a handler can be installed even during static initialisation.
 */
#include "gui/HelpRequests.h"

#include <QDesktopServices>
#include <QUrl>

namespace {

HelpTargetHandler &handler()
{
    static HelpTargetHandler h;
    return h;
}

} // namespace

void setHelpTargetHandler(HelpTargetHandler h)
{
    handler() = std::move(h);
}

void openHelpTarget(const QString &target)
{
    if (handler())
        handler()(target);
}

void openHelpLink(const QString &link)
{
    const QUrl url(link);
    if (url.scheme() == QLatin1String("help"))
        openHelpTarget(url.fileName(QUrl::FullyDecoded));
    else
        QDesktopServices::openUrl(url);
}
