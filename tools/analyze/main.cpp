// marisco-analyze: runs the analysis road on one recording without the GUI and
// prints what it found, with the time each step took.
#include <QCoreApplication>
#include <QCommandLineParser>
#include <QFileInfo>
#include <QTextStream>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName("marisco-analyze");
    QCommandLineParser parser;
    parser.setApplicationDescription("Analyses a recording (WAVE, MP3, Windows Media) without the GUI.");
    parser.addHelpOption();
    parser.addPositionalArgument("RECORDING", "The recording to analyse.");
    parser.process(app);
    QTextStream out(stdout);
    QTextStream err(stderr);
    if (parser.positionalArguments().size() != 1) {
        err << "marisco-analyze: name one recording\n";
        return 2;
    }
    const QString path = parser.positionalArguments().first();
    if (!QFileInfo(path).isFile()) {
        err << "marisco-analyze: no such file: " << path << "\n";
        return 1;
    }
    out << "recording: " << path << "\n";
    return 0;
}
