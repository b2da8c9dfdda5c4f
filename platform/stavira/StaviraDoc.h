#pragma once
// A score document: the staves and voices of its layout, per voice a sequence of
// note objects (chords and rests, and the signs at the start), the systems the
// score is divided into, fixed bar lines, tempo records, system and score
// properties and draw objects.
//
// Time is counted in ticks of 1/1536 whole note from the start of the score.
// Every note object keeps its start, so voices may have gaps. The systems lie
// one after the other: a system lasts its explicit duration, or, without one,
// nothing, except the last, which reaches to the end of the content. A note
// object belongs to the system in which it starts (the latest system starting
// at or before it), and a position counts the note objects of its voice from 0
// at the start of the system. An undivided score is one system.
//
// GUI thread only.
#include "ScoreChord.h"
#include "ScoreProps.h"
#include "StaviraAbstractDoc.h"
#include "StaviraDrawObj.h"
#include "StaviraLayout.h"
#include "StaviraNoteObj.h"
#include "TSelection.h"

#include <QColor>
#include <QVector>

#include <memory>
#include <vector>

class StaviraDoc : public StaviraAbstractDoc
{
public:
    // Score times stay below this many ticks (about 700,000 whole notes), so no
    // sum of durations overflows.
    static constexpr int MAX_TIME = 1 << 30;
    static constexpr int MAX_NOTES_PER_CHORD = 128;

    StaviraDoc(const QString &name, Stavira *library);
    ~StaviraDoc() override;

    StaviraLayout *layout() { return m_layout.get(); }
    const StaviraLayout *layout() const { return m_layout.get(); }

    // Voices of the whole score (the layout's voice counts added up) and the flat
    // index of (staff, voice in staff); -1 for a voice that does not exist.
    int numVoicesTotal() const { return int(m_voices.size()); }
    int flatVoice(int staff, int voice) const;

    // --- note objects
    // Inserts, for each position, that voice's chords before the note object the
    // position points at, one after the other from that object's start (behind
    // the system's last object: from its end). Without overwrite the voice's
    // later objects move back by the inserted length; with overwrite the voice's
    // objects from the position to the end of the system, and any later ones
    // that start within the inserted length, are replaced. colors holds one
    // colour per position for the inserted chords (empty: none). With upbeat the
    // inserted music is the pickup bar: the longest inserted length becomes the
    // pickup. undoText names the step for an undo history, which this library
    // does not keep. False, with nothing changed and lastError set, for a
    // position outside the score, lists of different lengths, a chord with a
    // duration step outside 0..9 or too many notes, or a score that would grow
    // beyond MAX_TIME.
    bool insertChordSequence(const QVector<TPos> &positions, const QVector<QVector<ScoreChord>> &chords,
                             const ScorePropsChordsTupletsMeta &meta, const QVector<QColor> &colors,
                             const QString &undoText, bool overwrite, bool upbeat);
    // Note objects of the position's voice in its system (signs included); 0 for
    // a position outside the score.
    int numNoteObjs(const TPos &pos) const;
    // The note object the position points at; null outside the score.
    const StaviraNoteObj *noteObj(const TPos &pos) const;
    // Every note object of a voice in time order; an empty list for a voice that
    // does not exist.
    const std::vector<StaviraNoteObj> &voiceObjs(int staff, int voice) const;
    // Pickup bar length in ticks; 0 without a pickup.
    int pickupTicks() const { return m_pickupTicks; }
    const ScorePropsChordsTupletsMeta &chordsMeta() const { return m_chordsMeta; }
    // The latest end of a note object of any voice.
    int contentEnd() const;

    // --- bars
    // Ticks of one full bar of the template's meter; 0 for a meter without a
    // valid denominator.
    int barTicks() const;
    // Start of every bar in time order: the pickup bar (when there is one) from
    // 0, then full bars, until the content end; the last bar ends at the content
    // end, so it may be short, and it lasts as long as its longest voice. An
    // empty score has one bar at 0. Without a valid meter the whole content is
    // one bar.
    // At most MAX_BARS bars are listed (tiny bars up to MAX_TIME would be
    // hundreds of millions): past them the last bar runs to the end.
    static constexpr int MAX_BARS = 1 << 22;
    std::vector<int> barStarts() const;

    // --- systems and time
    int numSystems() const { return int(m_systems.size()); }
    // A duration of 0 or less removes the explicit duration. Ignored for a
    // system that does not exist.
    void setExplSystemDuration(int system, int ticks);
    int explSystemDuration(int system) const;
    // The system's length as laid out (see above).
    int systemDuration(int system) const;
    // Start of a system from the start of the score (the end of the score for
    // an index past the last system, 0 below the first).
    int systemAbsTime0(int system) const;
    // The system in which a time lies (the latest one starting at or before it)
    // and the time within it. With atEndOfPrevious a time on a system's start
    // counts as the end of the system before. Negative times count as 0.
    void absTimeToSysTime(int absTime, int &system, int &sysTime, bool atEndOfPrevious) const;
    // The time of a position from the start of the score, after MakeValid;
    // -1 for a page position.
    int absTime(const TPos &pos) const;
    // Divides the score into systems of params.barsPerSystem bars (4 when not
    // positive) of the template's meter, the first one holding the pickup bar
    // besides; every system but the last gets its duration, and each new system
    // takes the properties of the system its start lay in. The parameters are
    // kept. False, with nothing changed, when that would make more than
    // MAX_SYSTEMS systems. The selection and withUndo do not matter yet: the whole
    // score is divided, and no undo history is kept.
    bool divideScore(const TSelection &sel, const ScoreDivisionParams &params, bool withUndo);
    const ScoreDivisionParams &divisionParams() const { return m_division; }

    // --- properties
    // The properties of the selection's first system (system 0 for the whole score).
    void getSysProps(const TSelection &sel, ScorePropsSys &props) const;
    // Gives every system of the selection the properties; false for a selection
    // outside the score.
    bool setSysProps(const TSelection &sel, const ScorePropsSys &props, const QString &undoText = QString());
    void getScoreProps(ScorePropsScore &props) const { props = m_scoreProps; }
    void setScoreProps(const ScorePropsScore &props, const QString &undoText = QString());
    // Replaces the tempo records; each is kept by its absolute time (system 0),
    // sorted by time. Records before the score count from 0.
    void setTempoRecords(const QVector<ScoreTempoRecord> &records, const QString &undoText = QString());
    const QVector<ScoreTempoRecord> &tempoRecords() const { return m_tempo; }

    // A bar line fixed at the selection's cursor (its time after MakeValid). With
    // replace an existing bar line at that time is replaced; otherwise it stays
    // and the result is false. False for a page position.
    bool insertFixedBarline(const TSelection &sel, const ScorePropsFixedBarline &props, bool replace);
    struct FixedBarline
    {
        int time = 0;
        ScorePropsFixedBarline props;
        bool operator==(const FixedBarline &o) const { return time == o.time && props == o.props; }
    };
    const std::vector<FixedBarline> &fixedBarlines() const { return m_barlines; }

    // --- draw objects
    // A new draw object with default properties. It goes to the page objects
    // when the selection covers the whole score, or its cursor lies on the page
    // (negative system) or at the default position (a reset default selection);
    // otherwise it is anchored at the cursor. Only texts (TYPE_TEXT) exist; any
    // other type gives null with *error (when given) set.
    StaviraDrawObj *insertNewDrawObj(const TSelection &sel, int type, const QString &undoText, const QByteArray &data,
                                     QString *error);
    // The draw objects anchored at pos (head masks ignored), in insertion order.
    QVector<StaviraDrawObj *> drawObjs(const TPos &pos) const;
    int numDrawObjs() const { return int(m_drawObjs.size()); }
    const StaviraDrawObj *drawObj(int index) const { return m_drawObjs[size_t(index)].get(); }

    // The normal distance of the staff lines at a position, 1/100 mm (1.8 mm
    // where the layout gives none that can be drawn).
    double staffLineDist(const TPos &pos) const;

    // --- pages (StaviraDocPages.cpp)
    // Lays the score out as a strip: page i shows system i at widths[i]
    // (1/100 mm); entries below 1, or missing ones, take the template's page
    // width; an empty list ends the strip. Extra entries are kept but unused.
    void setSpecialPageWidths(const QVector<int> &widths);
    const QVector<int> &specialPageWidths() const { return m_specialPageWidths; }
    // Counts every change of the content, the systems, the properties and the
    // layout, so that views notice a changed document.
    quint64 revision() const { return m_revision; }

    // Same name, layout and content in every part.
    bool operator==(const StaviraDoc &o) const;
    bool operator!=(const StaviraDoc &o) const { return !(*this == o); }

private:
    friend class StaviraLayout;
    friend class StaviraScoreXml;
    friend class TPos;

    struct System
    {
        int explicitDuration = 0;
        ScorePropsSys props;
        bool operator==(const System &o) const
        {
            return explicitDuration == o.explicitDuration && props == o.props;
        }
    };

    // After the layout took a template: voices per staff, systems, signs;
    // everything else back to its default.
    void resetToTemplate();
    void reportLayoutError(const QString &reason) const;
    // Index range of a voice's objects in a system.
    void objRange(int system, int flatVoice, int &first, int &last) const;
    // Start of the voice's object at index (global) in the system, or the end of
    // the system's last object before it, or the system's start.
    int insertTime(int system, int flatVoice, int index) const;
    void invalidateTimes()
    {
        m_timesValid = false;
        ++m_revision;
    }
    // System starts for the optimal fill: as many whole bars per system as fit
    // the line; false (nothing to go by) without usable paper.
    bool optimalSystemStarts(const ScoreDivisionParams &params, std::vector<int> &starts) const;
    void updateTimes() const;
    // The range of systems a selection covers; false when there is none.
    bool selectedSystems(const TSelection &sel, int &from, int &to) const;

    std::unique_ptr<StaviraLayout> m_layout;
    // Per staff the flat index of its first voice; one entry more than staves.
    std::vector<int> m_voiceBase;
    std::vector<std::vector<StaviraNoteObj>> m_voices;
    std::vector<System> m_systems;
    int m_pickupTicks = 0;
    ScorePropsChordsTupletsMeta m_chordsMeta;
    ScorePropsScore m_scoreProps;
    ScoreDivisionParams m_division;
    QVector<ScoreTempoRecord> m_tempo;
    std::vector<FixedBarline> m_barlines;
    std::vector<std::unique_ptr<StaviraDrawObj>> m_drawObjs;
    QVector<int> m_specialPageWidths;
    quint64 m_revision = 0;

    // Derived: system starts (one more than systems) and the content end.
    mutable std::vector<int> m_sysStart;
    mutable int m_contentEnd = 0;
    mutable bool m_timesValid = false;
};
