// marisco-probe news: reads a news feed through the side bar's news label and
// prints what the label shows.
#include "ProbeCommand.h"

#include "vltHelper/NewsFeed.h"
#include "vltHelper/NewsFeedLabel.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QUrl>

#include <cstdio>

using VltHelper::NewsFeed;
using VltHelper::NewsFeedLabel;

namespace {

// Drives a real NewsFeedLabel through one read and reports the text it ends up with. The arguments
// are checked first, then the label starts the read and the event loop runs until the feed reports
// that its requests are done. Each newsRead signal adds the label's current text to a list; --json
// prints that list, otherwise the final text alone goes to standard output.
int runNews(const QStringList &args)
{
    bool json = false;
    QString address;
    for (const QString &arg : args) {
        if (arg == QLatin1String("--json"))
            json = true;
        else if (arg.startsWith(QLatin1Char('-')))
            return probeFail("news: unknown option " + arg);
        else if (!address.isEmpty())
            return probeFail("news: more than one URL");
        else
            address = arg;
    }
    if (address.isEmpty())
        return probeFail("news: no URL given");
    const QUrl url(address, QUrl::TolerantMode);
    if (!NewsFeed::isWebUrl(url))
        return probeFail("news: not an http or https URL: " + address);

    NewsFeedLabel label;
    label.setFeedUrl(address);
    QStringList texts;
    // Connected after the label's own connection: the label shows the text already.
    QObject::connect(&label.newsFeed(), &NewsFeed::newsRead, [&] { texts << label.text(); });
    // Queued, so that a read that ends inside readNews() still stops the program: a direct quit()
    // before exec() would have no effect, and the loop would then run on with nothing to end it.
    QObject::connect(&label.newsFeed(), &NewsFeed::si_allRequestsDone, qApp, &QCoreApplication::quit,
                     Qt::QueuedConnection);
    label.readNews();
    QCoreApplication::exec();

    if (json) {
        probePrintJson(QJsonObject{{"texts", QJsonArray::fromStringList(texts)}});
    } else {
        const QByteArray out = (label.text() + QLatin1Char('\n')).toUtf8();
        fwrite(out.constData(), 1, size_t(out.size()), stdout);
    }
    return 0;
}

} // namespace

MARISCO_PROBE_COMMAND("news", "[--json] URL",
                      "reads the news feed at the http or https URL as the start side bar does, waits until no "
                      "request of the read is outstanding (redirects followed) and prints the label's last text "
                      "(--json: {\"texts\": [every text the label showed, in order]})",
                      runNews);
