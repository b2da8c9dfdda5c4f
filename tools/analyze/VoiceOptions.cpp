/*
 * Decides which voices a run works with and describes them. setUp() must run first: it sets the
 * language and fills the voice table from a preset or from a template file. After that the table
 * can be handed to a document, saved as a template or named in the report. The JSON form is
 * independent of this object and takes any voice table.
 */
#include "VoiceOptions.h"

#include "AppStatics.h"

#include <QCommandLineParser>
#include <QJsonArray>

VoiceOptions::VoiceOptions()
    : saveOpt("save-voices", "Write the voices as a template (with voice data for .vlttrl).", "FILE"),
      m_languageOpt("language", "Configured language (de, fi, en, nl; gb, us, un mean en; default de).", "CODE"),
      m_voicesOpt("voices", "Take the voices of a .vltx or .vlttrl template instead of a preset.", "FILE")
{
}

void VoiceOptions::addTo(QCommandLineParser &parser) const
{
    for (const QCommandLineOption &o : {m_languageOpt, m_voicesOpt, saveOpt})
        parser.addOption(o);
}

bool VoiceOptions::setUp(const QCommandLineParser &parser, int preset, QString *error)
{
    // Must come before setPreset(), since the language chooses the template the preset is taken
    // from.
    if (parser.isSet(m_languageOpt))
        AppStatics::setLanguage(parser.value(m_languageOpt));
    if (!parser.isSet(m_voicesOpt)) {
        m_table.setPreset(preset);
        m_preset = preset;
        return true;
    }
    // The preset argument holds a number even when the user gave none, so the parser is asked by
    // name whether the option was set. The caller has to register "preset" with the same parser.
    if (parser.isSet("preset")) {
        *error = "marisco-analyze: --voices and --preset exclude each other";
        return false;
    }
    // From here m_preset keeps its -1, by which describe() knows to show the file name instead.
    m_file = parser.value(m_voicesOpt);
    return m_table.loadTemplateFile(m_file, *error);
}

QString VoiceOptions::describe() const
{
    return m_preset >= 0 ? QString("preset %1 \"%2\"").arg(m_preset).arg(VoiceTable::presetTitle(m_preset)) : m_file;
}

bool VoiceOptions::save(const QString &path, QString *error) const
{
    // The extension alone decides, in upper or lower case: "Kit.VLTTRL" is saved with voice data,
    // any other name without.
    return m_table.saveTemplateFile(path, path.endsWith(".vlttrl", Qt::CaseInsensitive), *error);
}

QJsonObject VoiceOptions::json(const VoiceTable &table)
{
    QJsonArray staves;
    for (int s = 0; s < table.numStaves(); ++s)
        staves.append(QJsonObject{{"name", table.staffName(s)},
                                  {"voices", table.voicesPerStaff()[s]},
                                  {"transpose", table.staffTranspositions()[s]}});
    QJsonArray voices;
    for (int v = 0; v < table.numVoices(); ++v) {
        const ScoreSoundSound sound = table.voiceSound(v);
        const VoiceRecogSettings recog = table.voiceValuesAt(v).recog;
        voices.append(QJsonObject{{"name", table.voiceName(v)},
                                  {"color", table.voiceColors().value(v).name()},
                                  {"instr", sound.instr},
                                  {"volume", sound.volume},
                                  {"genericSound", sound.genericSound},
                                  {"sample", sound.sample},
                                  {"minPitch", recog.minPitch},
                                  {"maxPitch", recog.maxPitch},
                                  {"chords", recog.chords}});
    }
    return QJsonObject{{"presetIndex", table.presetIndex()}, {"staves", staves}, {"voices", voices}};
}
