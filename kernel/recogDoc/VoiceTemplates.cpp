#include "kernel/recogDoc/VoiceTemplates.h"

#include <QVector>

namespace {

struct StaffDef
{
    const char *description;
    const char *clef;
    int voices;
    int instr;
    int volume;
    int transpose;
    const char *genericSound; // empty: none
    int distTop;
    int distBottom;
};

struct TemplateDef
{
    const char *name;
    QVector<StaffDef> staves;
};

StaffDef staff(const char *description, const char *clef, int instr, int voices = 1, int volume = 80,
               int transpose = 0, const char *genericSound = "", int distTop = 4, int distBottom = 4)
{
    return {description, clef, voices, instr, volume, transpose, genericSound, distTop, distBottom};
}

const QVector<TemplateDef> &templates()
{
    static const char *piano = "hammer.piano.piano";
    static const QVector<TemplateDef> list = {
        {"piano", {staff("Klavier R", "treble", 1, 1, 80, 0, piano), staff("Klavier L", "bass", 1, 1, 80, 0, piano)}},
        {"pianoFourVoices", {staff("Klavier R", "treble", 1, 2, 80, 0, piano, 4, 5), staff("Klavier L", "bass", 1, 2, 80, 0, piano, 5, 4)}},
        {"stringTrio", {staff("Violine", "treble", 40), staff("Viola", "alto", 41), staff("Violoncello", "bass", 42)}},
        {"stringQuartet", {staff("Violine 1", "treble", 40), staff("Violine 2", "treble", 40), staff("Viola", "alto", 41),
          staff("Violoncello", "bass", 42)}},
        {"stringOrchestra", {staff("Violine 1", "treble", 40), staff("Violine 2", "treble", 40), staff("Viola", "alto", 41),
          staff("Violoncello", "bass", 42), staff("Kontrabass", "F4-", 43)}},
        {"brassQuartet", {staff("Trompete 1", "treble", 56), staff("Trompete 2", "treble", 56), staff("Posaune 1", "bass", 57),
          staff("Posaune 2", "bass", 57)}},
        {"windQuintet", {staff("Flöte", "treble", 73, 1, 100), staff("Oboe", "treble", 68), staff("Klarinette", "treble", 71, 1, 60, -2),
          staff("Horn", "treble", 60, 1, 80, -7), staff("Fagott", "bass", 70)}},
        {"singleVoice", {staff("Stimme", "treble", 1, 1, 80, 0, piano, 6, 6)}},
        {"guitar", {staff("Gitarre", "G2-", 24, 2, 80, 0, "pluck.guitar.nylon.guitar", 6, 6)}},
        {"organ", {staff("Manual R", "treble", 19), staff("Manual L", "bass", 19), staff("Pedal", "bass", 19)}},
        {"choir", {staff("Sopran", "treble", 52), staff("Alt", "treble", 52), staff("Tenor", "G2-", 52),
          staff("Bass", "bass", 52)}},
    };
    return list;
}

QString escaped(const QString &text)
{
    return text.toHtmlEscaped();
}

QString layoutXml(const QVector<StaffDef> &staves)
{
    QString text = QStringLiteral(
        "<layout>\n <distances>\n  <staffLines small=\"1.2\" normal=\"1.8\" pageObj=\"1.8\"/>\n"
        "  <systems top=\"8\" between=\"5\"/>\n </distances>\n <instrumentNames>\n"
        "  <font face=\"Times New Roman\" height=\"12\" charSet=\"1\"/>\n </instrumentNames>\n <staves>\n");
    for (int i = 0; i < staves.size(); ++i) {
        const StaffDef &s = staves[i];
        const QString name = escaped(QString::fromUtf8(s.description));
        text += QStringLiteral("  <staffLayout description=\"%1\">\n"
                               "   <notation defaultClef=\"%2\">\n"
                               "    <barlines mode=\"internal\" from=\"3\" to=\"7\"/>\n"
                               "   </notation>\n"
                               "   <distances top=\"%3\" bottom=\"%4\"/>\n"
                               "   <instrument name=\"%1\" abbrev=\"%5\">\n"
                               "    <name>%1</name>\n"
                               "    <abbrev>%5</abbrev>\n"
                               "   </instrument>\n")
                    .arg(name, QLatin1String(s.clef))
                    .arg(s.distTop)
                    .arg(s.distBottom)
                    .arg(name);
        QString sound = QStringLiteral("   <sound instr=\"%1\" volume=\"%2\"").arg(s.instr).arg(s.volume);
        if (s.transpose != 0)
            sound += QStringLiteral(" transpose=\"%1\"").arg(s.transpose);
        if (*s.genericSound)
            sound += QStringLiteral(" genericSound=\"%1\"").arg(QLatin1String(s.genericSound));
        sound += QStringLiteral("/>\n");
        for (int v = 0; v < s.voices; ++v)
            text += sound;
        text += QStringLiteral("  </staffLayout>\n");
    }
    text += QStringLiteral(" </staves>\n</layout>\n");
    return text;
}

} // namespace

QString voiceTemplateLayoutXml(const QString &templateName)
{
    for (const TemplateDef &t : templates())
        if (templateName == QLatin1String(t.name))
            return layoutXml(t.staves);
    return QString();
}
