/*
 * Holds the staff set-ups of the built-in templates in one table and turns them into layout XML
 * and score template files. The table is built on first use and never changed afterwards; lookups
 * return pointers into it. For each template and language, the entry's staves become layout text,
 * an empty document is made from that text together with the voices per staff, and the library
 * saves it. A resource list naming the written files is saved last, after every template has
 * succeeded.
 */
#include "kernel/recogDoc/VoiceTemplates.h"

#include "Stavira.h"
#include "StaviraDoc.h"

#include <QDir>
#include <QSaveFile>

namespace {

// Staff names in the template languages, in the order of voiceTemplateLanguages().
struct Names
{
    // The texts are UTF-8 and are decoded with fromUtf8 when the layout is built; names such as
    // "Flöte" and "Käyrätorvi" depend on that.
    const char *de;
    const char *fi;
    const char *en;
    const char *nl;
};

// An aggregate that staff() fills by position, so a field added or moved here must be matched in
// its braces. The text pointers must not be null: an absent sound or sample is the empty text,
// because the first character is read to test for it.
struct StaffDef
{
    Names names;
    const char *clef;
    int instr;
    int voices;
    int volume;
    // Semitones from written to sounding pitch: the clarinet's -2 makes a written C sound as B
    // flat, the horn's -7 makes it the F below.
    int transpose;
    const char *genericSound; // empty: none
    const char *sample;       // empty: none
    int distTop;
    int distBottom;
    // The instrument the staff belongs to; staves of one instrument (the two of
    // a piano) name the same one and are drawn as a grand staff. Null: the
    // staff's own name.
    const Names *instrument = nullptr;
};

// The name is both the lookup key and the first part of the file name, so it must be unique: with
// a duplicate, findTemplate would return the first entry and the files of the second would
// overwrite those of the first.
struct TemplateDef
{
    const char *name;
    QVector<StaffDef> staves;
};

// The parameters are ordered by how often the table needs them, not as in StaffDef: sample comes
// last here but before the distances there. In the guitar entry, 6, 6, "Gitarre" are top distance,
// bottom distance and sample.
StaffDef staff(const Names &names, const char *clef, int instr, int voices = 1, int volume = 80, int transpose = 0,
               const char *genericSound = "", int distTop = 4, int distBottom = 4, const char *sample = "")
{
    return {names, clef, instr, voices, volume, transpose, genericSound, sample, distTop, distBottom};
}

// A staff of a grand staff: the staff of staff() given to an instrument.
StaffDef partOf(const Names &instrument, StaffDef def)
{
    // Only the address is kept, so the instrument must outlive the table; pianoInstr is static for
    // this reason. The staff's own names are copied.
    def.instrument = &instrument;
    return def;
}

const QVector<TemplateDef> &templates()
{
    static const char *piano = "hammer.piano.piano";
    static const Names pianoR{"Klavier R", "Piano O", "Piano R", "Piano R"};
    static const Names pianoL{"Klavier L", "Piano V", "Piano L", "Piano L"};
    static const Names pianoInstr{"Klavier", "Piano", "Piano", "Piano"};
    static const Names violin{"Violine", "Viulu", "Violin", "Viool"};
    static const Names violin1{"Violine 1", "Viulu 1", "Violin 1", "Viool 1"};
    static const Names violin2{"Violine 2", "Viulu 2", "Violin 2", "Viool 2"};
    static const Names viola{"Viola", "Alttoviulu", "Viola", "Altviool"};
    static const Names cello{"Violoncello", "Sello", "Cello", "Cello"};
    static const Names bass{"Kontrabass", "Kontrabasso", "Double Bass", "Contrabas"};
    // The order of this list is the order in which the names are returned and the files are
    // written.
    static const QVector<TemplateDef> list = {
        {"piano",
         {partOf(pianoInstr, staff(pianoR, "treble", 1, 1, 80, 0, piano)),
          partOf(pianoInstr, staff(pianoL, "bass", 1, 1, 80, 0, piano))}},
        {"pianoFourVoices",
         {partOf(pianoInstr, staff(pianoR, "treble", 1, 2, 80, 0, piano, 4, 5)),
          partOf(pianoInstr, staff(pianoL, "bass", 1, 2, 80, 0, piano, 5, 4))}},
        {"stringTrio", {staff(violin, "treble", 40), staff(viola, "alto", 41), staff(cello, "bass", 42)}},
        {"stringQuartet",
         {staff(violin1, "treble", 40), staff(violin2, "treble", 40), staff(viola, "alto", 41), staff(cello, "bass", 42)}},
        {"stringOrchestra",
         {staff(violin1, "treble", 40), staff(violin2, "treble", 40), staff(viola, "alto", 41),
          staff(cello, "bass", 42), staff(bass, "F4-", 43)}},
        {"brassQuartet",
         {staff({"Trompete 1", "Trumpetti 1", "Trumpet 1", "Trompet 1"}, "treble", 56),
          staff({"Trompete 2", "Trumpetti 2", "Trumpet 2", "Trompet 2"}, "treble", 56),
          staff({"Posaune 1", "Pasuuna 1", "Trombone 1", "Trombone 1"}, "bass", 57),
          staff({"Posaune 2", "Pasuuna 2", "Trombone 2", "Trombone 2"}, "bass", 57)}},
        {"windQuintet",
         {staff({"Flöte", "Huilu", "Flute", "Fluit"}, "treble", 73, 1, 100),
          staff({"Oboe", "Oboe", "Oboe", "Hobo"}, "treble", 68),
          staff({"Klarinette", "Klarinetti", "Clarinet", "Klarinet"}, "treble", 71, 1, 60, -2),
          staff({"Horn", "Käyrätorvi", "Horn", "Hoorn"}, "treble", 60, 1, 80, -7),
          staff({"Fagott", "Fagotti", "Bassoon", "Fagot"}, "bass", 70)}},
        {"singleVoice", {staff({"Stimme", "Ääni", "Voice", "Stem"}, "treble", 1, 1, 80, 0, piano, 6, 6)}},
        {"guitar",
         {staff({"Gitarre", "Kitara", "Guitar", "Gitaar"}, "G2-", 24, 2, 80, 0, "pluck.guitar.nylon.guitar", 6, 6,
                "Gitarre")}},
        {"organ",
         {staff({"Manual R", "Manuaali O", "Manual R", "Manuaal R"}, "treble", 19),
          staff({"Manual L", "Manuaali V", "Manual L", "Manuaal L"}, "bass", 19),
          staff({"Pedal", "Pedaali", "Pedal", "Pedaal"}, "bass", 19)}},
        {"choir",
         {staff({"Sopran", "Sopraano", "Soprano", "Sopraan"}, "treble", 52),
          staff({"Alt", "Altto", "Alto", "Alt"}, "treble", 52), staff({"Tenor", "Tenori", "Tenor", "Tenor"}, "G2-", 52),
          staff({"Bass", "Basso", "Bass", "Bas"}, "bass", 52)}},
    };
    return list;
}

// Compares the exact name, case included. The pointer leads into the static table and stays valid;
// null means an unknown name.
const TemplateDef *findTemplate(const QString &name)
{
    for (const TemplateDef &t : templates())
        if (name == QLatin1String(t.name))
            return &t;
    return nullptr;
}

const char *staffName(const Names &names, const QString &language)
{
    if (language == QLatin1String("fi"))
        return names.fi;
    if (language == QLatin1String("en"))
        return names.en;
    if (language == QLatin1String("nl"))
        return names.nl;
    // German also serves each language code not tested above, so the result is never null.
    return names.de;
}

// Builds the text by concatenation: fixed page settings first, then one staffLayout element per
// staff in table order, holding as many sound elements as the staff has voices.
QString layoutXml(const QVector<StaffDef> &staves, const QString &language)
{
    QString text = QStringLiteral(
        "<layout>\n <distances>\n  <staffLines small=\"1.2\" normal=\"1.8\" pageObj=\"1.8\"/>\n"
        "  <systems top=\"8\" between=\"5\"/>\n </distances>\n <instrumentNames>\n"
        "  <font face=\"Times New Roman\" height=\"12\" charSet=\"1\"/>\n </instrumentNames>\n <staves>\n");
    for (const StaffDef &s : staves) {
        // Escaped here because the name is placed inside attributes and elements, where a bare
        // quote, ampersand or angle bracket would break the XML.
        const QString name = QString::fromUtf8(staffName(s.names, language)).toHtmlEscaped();
        // Both staves of a piano get the same instrument name, "Klavier" in German, while their
        // descriptions stay "Klavier R" and "Klavier L". Other staves repeat their own name.
        const QString instrument =
            s.instrument ? QString::fromUtf8(staffName(*s.instrument, language)).toHtmlEscaped() : name;
        // Each arg call fills the lowest numbered markers still left, so the calls must keep this
        // order. The last one replaces all four occurrences of %5 at once.
        text += QStringLiteral("  <staffLayout description=\"%1\">\n"
                               "   <notation defaultClef=\"%2\">\n"
                               "    <barlines mode=\"internal\" from=\"3\" to=\"7\"/>\n"
                               "   </notation>\n"
                               "   <distances top=\"%3\" bottom=\"%4\"/>\n"
                               "   <instrument name=\"%5\" abbrev=\"%5\">\n"
                               "    <name>%5</name>\n"
                               "    <abbrev>%5</abbrev>\n"
                               "   </instrument>\n")
                    .arg(name, QLatin1String(s.clef))
                    .arg(s.distTop)
                    .arg(s.distBottom)
                    .arg(instrument);
        // Transposition, sample and generic sound are written only when set, so a plain violin
        // staff gives just instr="40" volume="80".
        QString sound = QStringLiteral("   <sound instr=\"%1\" volume=\"%2\"").arg(s.instr).arg(s.volume);
        if (s.transpose != 0)
            sound += QStringLiteral(" transpose=\"%1\"").arg(s.transpose);
        if (*s.sample)
            sound += QStringLiteral(" sample=\"%1\"").arg(QLatin1String(s.sample));
        if (*s.genericSound)
            sound += QStringLiteral(" genericSound=\"%1\"").arg(QLatin1String(s.genericSound));
        sound += QStringLiteral("/>\n");
        // The number of sound elements is how the layout expresses the voice count: each staff of
        // pianoFourVoices gets two identical ones, four voices in all. It must agree with the
        // voices per staff passed to saveScoreTemplate.
        for (int v = 0; v < s.voices; ++v)
            text += sound;
        text += QStringLiteral("  </staffLayout>\n");
    }
    text += QStringLiteral(" </staves>\n</layout>\n");
    return text;
}

} // namespace

QStringList voiceTemplateLanguages()
{
    return {QStringLiteral("de"), QStringLiteral("fi"), QStringLiteral("en"), QStringLiteral("nl")};
}

QStringList voiceTemplateNames()
{
    QStringList names;
    for (const TemplateDef &t : templates())
        names << QLatin1String(t.name);
    return names;
}

// Tells an unknown template by empty text, but an unknown language gives the German names without
// notice.
QString voiceTemplateLayoutXml(const QString &templateName, const QString &language)
{
    const TemplateDef *t = findTemplate(templateName);
    return t ? layoutXml(t->staves, language) : QString();
}

QVector<int> voiceTemplateVoicesPerStaff(const QString &templateName)
{
    QVector<int> voices;
    if (const TemplateDef *t = findTemplate(templateName))
        for (const StaffDef &s : t->staves)
            voices << s.voices;
    return voices;
}

// Works on a temporary document that is closed on success and on failure alike. The parameter
// layoutXml hides the function of the same name inside this body.
bool saveScoreTemplate(Stavira &library, const QString &layoutXml, const QVector<int> &voicesPerStaff,
                       const QString &kitText, const QString &path, QString &error)
{
    StaviraDoc *doc = library.createEmptyDoc(QStringLiteral("doc"));
    ScoreLayoutTemplateParams params;
    params.voicesPerStaff = voicesPerStaff;
    bool ok = doc->layout()->createEmptyTemplate(params, layoutXml.toUtf8());
    if (ok && !kitText.isEmpty()) {
        TSelection sel;
        sel.Reset();
        StaviraDrawObj *text = doc->insertNewDrawObj(sel, StaviraDrawObj::TYPE_TEXT, QString(), QByteArray(), nullptr);
        // The current properties are read first, so that the ones not set below are written back
        // as they were.
        DrawObjProps props;
        text->getProps(props);
        props.text = kitText;
        // In 1/100 mm, so the text stands at 50 mm across and 10 mm down.
        props.x = 5000;
        props.y = 1000;
        text->setProps(props, QString());
    }
    // The short circuit skips saving when the layout could not be created; the failure still
    // passes through the error and closing steps below.
    ok = ok && library.saveDoc(doc, path, Stavira::FILE_SCORE_XML, nullptr, false, true);
    if (!ok)
        error = library.lastError();
    // Comes after lastError, so that closing the document cannot replace the text of the failure
    // being reported.
    library.closeDoc(doc);
    return ok;
}

// Writes eleven templates in four languages, 44 files. It stops at the first failure, leaving the
// files written so far in place but the resource list untouched.
bool writeVoiceTemplateResources(Stavira &library, const QString &dir, const QString &qrcName, QString &error)
{
    QString qrc = QStringLiteral("<RCC>\n  <qresource prefix=\"/kernel/recogDoc/templates\">\n");
    for (const TemplateDef &t : templates()) {
        const QString name = QLatin1String(t.name);
        for (const QString &language : voiceTemplateLanguages()) {
            const QString file = name + QLatin1Char('-') + language + QStringLiteral(".vltx");
            // The voice counts are looked up again by name and the layout comes from t, which
            // match as long as template names are unique. The empty kit text means no text object
            // is added.
            if (!saveScoreTemplate(library, layoutXml(t.staves, language), voiceTemplateVoicesPerStaff(name),
                                   QString(), QDir(dir).filePath(file), error))
                return false;
            // A bare file name is enough because the list lies in the same directory as the
            // templates. With the prefix, piano-de.vltx is found as
            // ":/kernel/recogDoc/templates/piano-de.vltx".
            qrc += QStringLiteral("    <file>%1</file>\n").arg(file);
        }
    }
    qrc += QStringLiteral("  </qresource>\n</RCC>\n");
    QSaveFile f(QDir(dir).filePath(qrcName));
    // QSaveFile writes to a temporary file and replaces the target only in commit, so a failed
    // write leaves an existing list as it was.
    if (!f.open(QIODevice::WriteOnly) || f.write(qrc.toUtf8()) < 0 || !f.commit()) {
        error = QStringLiteral("cannot write %1: %2").arg(f.fileName(), f.errorString());
        return false;
    }
    return true;
}
