// marisco-probe: shows what can only be seen in widgets. It drives the program's
// widget classes offscreen and reports their pictures and values; each subcommand
// covers one area (see ProbeCommand.h for how one is added).
#include "ProbeCommand.h"

#include "AppStatics.h"
#include "gui/app/App.h"

#include <QApplication>
#include <QLocale>

#include <cstdio>

namespace {

QString usageText()
{
    QString text = "usage: marisco-probe SUBCOMMAND [ARGUMENTS]\n";
    for (const ProbeCommand &c : probeCommands())
        text += QString("  %1 %2\n      %3\n").arg(c.name, c.arguments, c.summary);
    return text;
}

int usage(const QString &problem)
{
    fputs((problem + "\n" + usageText()).toLocal8Bit().constData(), stderr);
    return 2;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (argc == 2 && (qstrcmp(argv[1], "--help") == 0 || qstrcmp(argv[1], "-h") == 0)) {
        fputs(usageText().toLocal8Bit().constData(), stdout);
        return 0;
    }
    if (argc > 1) {
        const ProbeCommand *own = findProbeCommand(QString::fromLocal8Bit(argv[1]));
        if (own && own->makesApplication) {
            QStringList rest;
            for (int i = 2; i < argc; ++i)
                rest << QString::fromLocal8Bit(argv[i]);
            return own->run(rest);
        }
    }
    QApplication app(argc, argv);
    // The same pictures and numbers on every machine: C locale, Qt's own style,
    // no style sheet.
    QLocale::setDefault(QLocale::c());
    QApplication::setStyle("Fusion");
    // The translators the program installs for its configured language, so that
    // dialogs show the texts a user sees (Qt's own buttons in German as well).
    AppStatics::setLanguage(AppStatics::readDistribLanguage(AppStatics::configDir()));
    App::installTranslators(&app, AppStatics::language(), AppStatics::translationsDir(),
                            QStringLiteral(":/include/transl"), QStringLiteral(":/vltHelper/transl"));

    const QStringList args = app.arguments().mid(1);
    if (args.isEmpty())
        return usage("marisco-probe: no subcommand");
    const ProbeCommand *command = findProbeCommand(args.first());
    if (!command)
        return usage("marisco-probe: unknown subcommand " + args.first());
    return command->run(args.mid(1));
}
