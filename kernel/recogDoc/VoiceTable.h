#pragma once
// The voice set-up of a recognition document: which staves the score has, how
// many voices each carries, their names, transpositions and distances, every
// voice's sound and colour, and every voice's values (recognition and
// quantisation settings, GUI state). The staff-layout XML (root element
// <layout>) is the authoritative form of the staves: everything about staves
// and sounds is read back from it after every change. The voice values are kept
// beside it, one entry per voice; whoever replaces the XML by one with another
// voice count replaces them too.
//
// Voice set-ups are saved to and loaded from template files of the score
// library (".vltx" score templates, ".vlttrl" kit templates that also carry the
// colours and voice values); the fourteen instrumentation presets come from
// score templates in the program's resources.
//
// Value type; the preset list and the score library belong to the GUI thread.
#include "ScoreSoundSound.h"
#include "kernel/recogDoc/VoiceValues.h"
#include "wave/CMusicKey.h"

#include <QColor>
#include <QString>
#include <QVector>

#include <vector>

class RecogToneTable;
class Stavira;
struct SerArchive;

class VoiceTable
{
public:
    // One staff with one voice.
    VoiceTable();

    // The other table's XML (re-read here, so colours are the defaults) and voice
    // values.
    void assign(const VoiceTable &other);

    // Replaces the layout XML and reads the staves from it. Unparsable text gives a
    // table without staves and voices. The voice values are not touched.
    void setXml(const QString &text);
    QString xml() const { return m_xml; }

    // The default layout of n staves, one treble voice each, named "Stimme 1", ...,
    // with default colours and default voice values.
    void setDefault(int n);

    const QVector<VoiceValues> &voiceValues() const { return m_voiceValues; }
    QVector<VoiceValues> &voiceValues() { return m_voiceValues; }
    void setVoiceValues(const QVector<VoiceValues> &values) { m_voiceValues = values; }
    // The values of a voice; the defaults for a voice without an entry.
    VoiceValues voiceValuesAt(int voice) const;
    // The recognition settings of the voices, in voice order (numVoices entries).
    QVector<VoiceRecogSettings> recogValues() const;
    // The voices' own quantisation settings (numVoices entries; undefined where
    // the global ones apply).
    QVector<CQuantSettings> quantValues() const;
    // The settings a voice quantises with: its own when their raster is defined,
    // else the tone table's global ones (all fields from one side).
    CQuantSettings voiceQuantSettings(int voice, const RecogToneTable &table) const;
    // Every voice's pitch range clamped into lowest..highest (each end: min with
    // highest, then max with lowest).
    void clampPitchRanges(int lowest, int highest);

    const QVector<QColor> &voiceColors() const { return m_voiceColors; }
    void setColors(const QVector<QColor> &colors) { m_voiceColors = colors; }
    // The colour table's colours for n voices: the last voice blue, the others
    // red, green, violet, orange, blue, red, ... by index.
    static QVector<QColor> defaultColors(int n);

    // Writes the sound into the voice's <sound> element (counted across the
    // staves in document order) and keeps it; staves, names and colours stay.
    void setVoiceSound(int voice, const ScoreSoundSound &sound);
    ScoreSoundSound voiceSound(int voice) const { return m_voiceSounds[voice]; }

    int numStaves() const { return m_numStaves; }
    int numVoices() const { return m_numVoices; }
    const QVector<qint32> &voicesPerStaff() const { return m_voicesPerStaff; }
    // Semitones by which a staff's instrument sounds above its written notes
    // (the first sound's "transpose").
    const QVector<qint32> &staffTranspositions() const { return m_staffTranspositions; }
    QString staffName(int staff) const { return m_staffNames[staff]; }
    // The staff's name; with two or more voices on the staff followed by
    // " (n)", n the voice's number within the staff from 1.
    QString voiceName(int voice) const;
    // The written key of a staff: the sounding key moved against its transposition.
    CMusicKey staffKey(int staff, CMusicKey key) const;

    // Distances, in multiples of staffLineDist (itself in mm).
    double staffLineDist() const { return m_staffLineDist; }
    int systemsTop() const { return m_systemsTop; }
    int systemsBetween() const { return m_systemsBetween; }
    const QVector<qint32> &staffDistTop() const { return m_staffDistTop; }
    const QVector<qint32> &staffDistBottom() const { return m_staffDistBottom; }
    // The last staff's group distance is always 0.
    const QVector<qint32> &staffDistGroup() const { return m_staffDistGroup; }
    // Vertical extent of a staff within a system, in mm from its top.
    void staffYRange(int staff, double &top, double &bottom, bool withSystemTop) const;
    // Height of a system in mm; never less than one staff-line distance.
    double systemHeight(bool withTop, bool withBetween) const;

    // The staff that holds a voice and the voice's slot in it; returns the flat
    // index reached. For an index beyond the last voice, staff ends as numStaves.
    int staffOfVoice(int voice, int &staff, int &voiceInStaff) const;
    // Flat voice index of (staff, voice in staff).
    int voiceIndex(int staff, int voiceInStaff) const;

    // int32 version 1, the XML (re-read when loading), then the voice values
    // (int32 count, each entry in its archive form). A count that the bytes left
    // cannot hold, or that is not the XML's voice count, marks the stream corrupt
    // and leaves default values. A newer record raises WrongVersionException.
    void serialize(SerArchive &ar);

    // --- templates
    static const QString templateTextPrefix;

    // Replaces XML, colours and voice values by those of a template file (".vltx"
    // or ".vlttrl"). False with the score library's text and the table unchanged
    // when the file cannot be read.
    bool loadTemplateFile(const QString &path, QString &error);
    // Writes the voice set-up as a score template; withVoiceData adds the
    // colours and voice values (kit template). False with the library's text.
    bool saveTemplateFile(const QString &path, bool withVoiceData, QString &error) const;

    // The preset voice table 0..13, built on the first call from the resources in
    // the template language; ends the program for any other index.
    static const VoiceTable &preset(int index);
    // What the first call of preset builds: every preset from its template with
    // the table's colours, pitch ranges and chord rules.
    static std::vector<VoiceTable> buildPresets();
    // Translated title; the empty text for any other index.
    static QString presetTitle(int index);
    static bool isPresetGroupStart(int index);
    // The first preset with this XML and these voice values (GUI state aside); -1.
    int presetIndex() const;
    // The preset's XML and voice values; the colours are the default ones.
    void setPreset(int index);
    // Loads the resource template of that name in the template language; a
    // template that cannot be loaded ends the program.
    void loadPresetTemplate(const QString &name);
    // The configured language as a template language: "gb", "us" and "un" give
    // "en"; a language the resources do not hold gives "de".
    static QString templateLanguage();

    // The score library that reads and writes template files: the kernel's
    // while a kernel exists; without one a library of the voice table's own.
    static Stavira *scoreLibrary();

private:
    void readXml();

    QString m_xml;
    qint32 m_numStaves = 0;
    QVector<qint32> m_voicesPerStaff;
    qint32 m_numVoices = 0;
    QVector<QString> m_staffNames;
    QVector<qint32> m_staffTranspositions;
    QVector<QColor> m_voiceColors;
    QVector<ScoreSoundSound> m_voiceSounds;
    double m_staffLineDist = 0.0;
    qint32 m_systemsTop = 0;
    qint32 m_systemsBetween = 0;
    QVector<qint32> m_staffDistTop;
    QVector<qint32> m_staffDistBottom;
    QVector<qint32> m_staffDistGroup;
    QVector<VoiceValues> m_voiceValues;
};
