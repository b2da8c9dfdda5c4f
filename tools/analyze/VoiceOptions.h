#pragma once
// The analysis tool's voice options: the configured language (which chooses the
// template language of the presets), the voices from a template file instead of
// a preset, and the voices written to a template file; and the voice table in
// the tool's JSON.
#include "kernel/recogDoc/VoiceTable.h"

#include <QCommandLineOption>
#include <QJsonObject>

class QCommandLineParser;

class VoiceOptions
{
public:
    VoiceOptions();
    void addTo(QCommandLineParser &parser) const;

    // Sets the language, then takes the voices from --voices or from the preset.
    // False with the message for stderr.
    bool setUp(const QCommandLineParser &parser, int preset, QString *error);
    const VoiceTable &table() const { return m_table; }
    // The preset chosen, or -1 with --voices.
    int preset() const { return m_preset; }
    // "preset N "title"" or the template file.
    QString describe() const;

    // --save-voices: a kit template (with voice data) for ".vlttrl", else a score
    // template.
    const QCommandLineOption saveOpt;
    bool save(const QString &path, QString *error) const;

    // {"presetIndex", "staves": [{"name", "voices", "transpose"}], "voices": [{"name",
    // "color", "instr", "volume", "genericSound", "sample", "minPitch", "maxPitch",
    // "chords"}]}
    static QJsonObject json(const VoiceTable &table);

private:
    const QCommandLineOption m_languageOpt;
    const QCommandLineOption m_voicesOpt;
    VoiceTable m_table;
    int m_preset = -1;
    QString m_file;
};
