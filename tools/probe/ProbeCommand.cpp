/*
 * Keeps one table of subcommands, which the registration objects append to during static
 * initialisation, and answers from it with a sorted copy or a lookup by name. The other functions
 * are the steps a subcommand goes through: make the folder, save widgets, print the result. A step
 * that can fail returns false and puts the reason into *error, which the caller hands to probeFail
 * for its exit code.
 */
#include "ProbeCommand.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPixmap>
#include <QTest>
#include <QWidget>

#include <algorithm>
#include <cstdio>

namespace {

// Filled by the registrations before main; a function-local table, so that the
// order in which the files' start-up code runs does not matter.
QList<ProbeCommand> &table()
{
    static QList<ProbeCommand> commands;
    return commands;
}

} // namespace

ProbeCommandRegistration::ProbeCommandRegistration(const ProbeCommand &command)
{
    table().append(command);
}

QList<ProbeCommand> probeCommands()
{
    QList<ProbeCommand> sorted = table();
    std::sort(sorted.begin(), sorted.end(),
              [](const ProbeCommand &a, const ProbeCommand &b) { return qstrcmp(a.name, b.name) < 0; });
    return sorted;
}

const ProbeCommand *findProbeCommand(const QString &name)
{
    // The result points into the table itself, so it must not be kept across a later registration.
    for (const ProbeCommand &c : table()) {
        if (name == QLatin1String(c.name))
            return &c;
    }
    return nullptr;
}

int probeFail(const QString &message)
{
    fprintf(stderr, "marisco-probe: %s\n", message.toLocal8Bit().constData());
    return 2;
}

bool probeMakeOutDir(const QString &dir, QString *error)
{
    if (QFileInfo(dir).isDir() || QDir().mkpath(dir))
        return true;
    *error = "cannot create " + dir;
    return false;
}

bool probeSaveWidget(QWidget *widget, const QString &fileName, QSize *size, QString *error)
{
    widget->show();
    if (!QTest::qWaitForWindowExposed(widget)) {
        *error = "cannot show " + fileName;
        return false;
    }
    // The size is in device pixels: at a pixel ratio of 2, a widget of 880 x 100 gives 1760 x 200.
    // It is set even when the saving then fails.
    const QImage image = widget->grab().toImage();
    *size = image.size();
    if (!image.save(fileName, "PNG")) {
        *error = "cannot write " + fileName;
        return false;
    }
    return true;
}

QJsonObject probeSizeEntry(const QSize &size)
{
    return QJsonObject{{"size", QJsonArray{size.width(), size.height()}}};
}

void probePrintJson(const QJsonObject &object)
{
    const QByteArray text = QJsonDocument(object).toJson(QJsonDocument::Indented);
    fwrite(text.constData(), 1, size_t(text.size()), stdout);
}
