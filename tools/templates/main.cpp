// Writes the score templates of the instrumentation presets, every template in
// every template language, and the resource file that lists them. Run by the
// build; the program embeds the result.
#include "Stavira.h"
#include "kernel/recogDoc/VoiceTemplates.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: marisco-templates DIR QRCNAME\n");
        return 2;
    }
    Stavira library;
    QString error;
    if (!writeVoiceTemplateResources(library, QString::fromLocal8Bit(argv[1]), QString::fromLocal8Bit(argv[2]),
                                     error)) {
        std::fprintf(stderr, "marisco-templates: %s\n", qPrintable(error));
        return 1;
    }
    return 0;
}
