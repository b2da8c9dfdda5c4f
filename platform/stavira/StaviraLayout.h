#pragma once
// The layout of a score document: the staff-layout XML (root element <layout>)
// exactly as the caller gave it, the template parameters the score was made
// from, and what the document reads of the XML: per staff its name, clef,
// distances and sound, and the staff-line distance.
#include "Clef.h"
#include "ScoreLayoutTemplateParams.h"

#include <QByteArray>
#include <QString>
#include <QVector>

class StaviraDoc;

class StaviraLayout
{
public:
    // Limits on what a layout may ask for, so that no count from a file sizes
    // more than a score can use.
    static constexpr int MAX_STAVES = 1000;
    static constexpr int MAX_VOICES_PER_STAFF = 16;
    static constexpr int MAX_SYSTEMS = 100000;

    // The space around a staff, in staff spaces (its first <distances top
    // bottom group>; 0..1000 each, so a damaged value stays within a page; all 0
    // when it has none).
    struct StaffDistances
    {
        int top = 0;
        int bottom = 0;
        int group = 0;
    };
    // A staff's first <sound>: the instrument (0..127, else 0), whether it is
    // percussion, and its transposition in semitones.
    struct StaffSound
    {
        int instr = 0;
        bool percussion = false;
        int transpose = 0;
    };

    explicit StaviraLayout(StaviraDoc *doc);

    // The staff-layout XML, UTF-8, as createEmptyTemplate got it.
    QByteArray content() const { return m_text.toUtf8(); }
    QString contentText() const { return m_text; }

    // Makes the document an empty score of the staves in xml (UTF-8, one root
    // element <layout>) with the parameters: the systems, no music, no draw
    // objects, default properties; with firstSystemSigns every voice of the
    // first system opens with clef, key and time signature. False, with the
    // library's lastError and the document unchanged, when the text is no
    // well-formed layout, carries a DTD, or the parameters do not fit it (one
    // voice count per staff of the layout, 0..MAX_VOICES_PER_STAFF each; keys
    // -7..7; 0..MAX_SYSTEMS systems; a meter of 1..255 over 1..512).
    bool createEmptyTemplate(const ScoreLayoutTemplateParams &params, const QByteArray &xml);

    const ScoreLayoutTemplateParams &templateParams() const { return m_params; }
    int numStaves() const { return m_staffNames.size(); }
    // Voices of a staff (from the parameters); 0 for a staff that does not exist.
    int staffNumVoices(int staff) const;
    QString staffName(int staff) const;
    // The staff's defaultClef; the treble clef for a staff that does not exist.
    Clef staffClef(int staff) const;
    // Fifths of the staff's key.
    int staffKey(int staff) const;
    // All 0 / the defaults for a staff that does not exist.
    StaffDistances staffDistances(int staff) const;
    StaffSound staffSound(int staff) const;
    // Grand staves: consecutive staves that the layout gives to one instrument
    // (the same, not empty, name of their first <instrument> and the same first
    // sound: instrument, percussion, transposition), as a template writes the
    // two staves of a piano. The staves of one grand staff are joined by a
    // brace and by their bar lines, and MusicXML groups their parts. The last
    // and the first staff of the grand staff a staff belongs to (the staff
    // itself when it stands alone or does not exist).
    int grandStaffEnd(int staff) const;
    int grandStaffStart(int staff) const;
    // The normal distance of two staff lines, mm (<distances><staffLines normal=...>).
    double staffLineDistMm() const { return m_staffLineDistMm; }

    // The offsets of the root element within contentText (the score file embeds
    // it as it stands and keeps what surrounds it apart).
    int rootBegin() const { return m_rootBegin; }
    int rootEnd() const { return m_rootEnd; }

private:
    friend class StaviraDoc;
    friend class StaviraScoreXml;
    // Checks text and parameters and takes them; the document is not touched.
    bool take(const ScoreLayoutTemplateParams &params, const QString &text, QString &reason);

    StaviraDoc *m_doc;
    QString m_text;
    ScoreLayoutTemplateParams m_params;
    QVector<QString> m_staffNames;
    QVector<Clef> m_staffClefs;
    QVector<StaffDistances> m_staffDistances;
    QVector<StaffSound> m_staffSounds;
    QVector<QString> m_staffInstruments;
    double m_staffLineDistMm = 0.0;
    int m_rootBegin = 0;
    int m_rootEnd = 0;
};
