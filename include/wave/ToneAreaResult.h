#pragma once
// What the tone-area analysis finds in one recording: per-sample loudness
// curves, the onset envelope and, for each of the five sharpness levels, the
// division of the time axis into tone areas with a tone state, an amplitude, the
// instrument-group sums and an accidental per pitch and area.
//
// Tables are indexed [level 0..4][pitch index = MIDI pitch - minPitch][area];
// area a of a level covers the samples [bounds[a], bounds[a + 1]). They are laid
// out at the standard pitch they were computed at; the pitch readers take the
// reader's current standard pitch and shift by the whole semitones between the
// two, so a changed standard pitch needs no recomputation.
//
// Threads: the shifted readers may run on several threads at once (the views on
// the GUI thread, note recognition on its worker); they lock the recursive mutex
// for their whole call. Everything else relies on the owning document not
// changing the result while readers run.
#include <QtGlobal>

#include <mutex>

#include <vector>

struct SerArchive;

constexpr int TONE_AREA_LEVELS = 5;
constexpr int TONE_AREA_KEYS = 13; // key signatures -6..+6 fifths

struct AreaTone
{
    // STATE_ONSET: a tone of this pitch starts in the area; STATE_END: it ends
    // here (contributes no amplitude); STATE_NONE: the last onset continues.
    enum { STATE_ONSET = 0, STATE_END = 1, STATE_NONE = 2 };

    qint32 state = STATE_NONE;
    // Bit g for area group g (0 or 1).
    qint32 groups = 0;
};

class ToneAreaResult
{
public:
    ToneAreaResult();
    ToneAreaResult(const ToneAreaResult &) = delete;
    ToneAreaResult &operator=(const ToneAreaResult &) = delete;

    // Empty tables for the pitch range and sample count; every level without
    // areas (bounds {0}). Ends the program for maxPitch < minPitch or a negative
    // sample count.
    void init(int minPitch, int maxPitch, double stdPitchFrq, int numSamples);

    // One routine for both directions. Loading checks the record's shape (five
    // levels, pitch and area counts, bounds, curve lengths, standard pitch) and
    // rebuilds the derived tables; a damaged record sets the stream to
    // ReadCorruptData (or ReadPastEnd) and leaves this result as it was. A newer
    // record raises WrongVersionException.
    void serialize(SerArchive &ar);

    // Recompute a level's derived tables from toneStates and areaAmpls (the
    // accidentals pitch by pitch on Qt's global pool, the same whatever its size).
    void rebuildGroupSums(int level);
    void rebuildAlterTab(int level);
    // The same, with the neighbour vote of an uncertain tone widening one area
    // at a time for at most exactSteps areas and in one go beyond (the answers
    // agree up to rounding); the plain form uses a budget that real recordings
    // stay below, so loading stays linear in the record's size.
    void rebuildAlterTab(int level, int exactSteps);

    // Forgets the cached pitch shift, so that the next shifted reader computes it
    // anew (after the standard pitch of the tables has changed).
    void resetShift();

    // ---- readers (no range checks on level, area or sample)

    int areaCount(int level) const { return areaCounts[size_t(level)]; }
    const std::vector<int> &areaBounds(int level) const { return m_areaBounds[size_t(level)]; }
    float amplSmoothAt(int sample) const { return amplSmooth[size_t(sample)]; }
    float amplLongAt(int sample) const { return amplLong[size_t(sample)]; }
    float onsetEnvAt(int sample) const { return onsetEnv[size_t(sample)]; }
    float onsetEnvMax() const { return m_onsetEnvMax; }
    double stdPitchFrq() const { return m_stdPitchFrq; }

    // Shifted readers: pitch is a pitch index (MIDI pitch - minPitch) at the
    // reader's standard pitch frq; the table row read is pitch + the whole
    // semitones from the table's standard pitch to frq. Any thread.

    // The entry, or a constant {STATE_NONE, 0} outside the pitch range.
    const AreaTone &getPitchEntry(int level, int pitch, int area, double frq) const;
    // 0 outside the pitch range.
    float areaAmpl(int level, int pitch, int area, double frq) const;
    // Group-g share of the amplitudes of all pitches below pitch (the pitch is
    // limited to the range); 0 for a group other than 0 and 1.
    float groupAmplBelow(int level, int group, int pitch, int area, double frq) const;
    // Group-g share of the pitch's own amplitude; 0 outside the range.
    float groupAmpl(int level, int group, int pitch, int area, double frq) const;
    // Sums over the listed groups and the areas firstArea..lastArea.
    float sumGroupAmpl(int level, const std::vector<int> &groups, int pitch, int firstArea, int lastArea,
                       double frq) const;
    float sumGroupAmplBelow(int level, const std::vector<int> &groups, int pitch, int firstArea, int lastArea,
                            double frq) const;
    // The accidental (+1 sharp, -1 flat) of the pitch in the key of `fifths`
    // (major), 1 where none was chosen or outside the pitch range.
    signed char alterAt(int level, int fifths, int pitch, int area, double frq) const;
    // A tone of one of the groups starts or ends in the area within
    // pitchLo..pitchHi, or an onset follows a sounding tone of those groups.
    bool hasToneEvent(int level, const std::vector<int> &groups, int pitchLo, int pitchHi, int area,
                      double frq) const;
    // Every area with a tone event, ascending, then the level's area count.
    void toneEventAreas(int level, const std::vector<int> &groups, int pitchLo, int pitchHi, double frq,
                        std::vector<int> &out) const;

    // ---- the data, written by the tone-area analysis

    qint32 minPitch = 21;
    qint32 maxPitch = 108;
    qint32 numPitches = 88;
    double m_stdPitchFrq = 440.0;
    qint32 numSamples = 0;
    double fullAmpl = 0.0;
    std::vector<float> ampl;
    std::vector<float> amplSmooth;
    std::vector<float> amplLong;
    std::vector<float> onsetEnv;
    float m_onsetEnvMax = 0.0f;
    std::vector<int> areaCounts;
    std::vector<std::vector<int>> m_areaBounds;
    std::vector<std::vector<std::vector<AreaTone>>> toneStates;
    std::vector<std::vector<std::vector<float>>> areaAmpls;
    // Derived: [level][group 0..1][pitch 0..numPitches][area].
    std::vector<std::vector<std::vector<std::vector<float>>>> groupSums;
    // Derived: [level][fifths + 6][pitch][area].
    std::vector<std::vector<std::vector<std::vector<signed char>>>> alterTab;

private:
    // The table row for a reader's pitch index; call with the mutex held.
    int tablePitch(int pitch, double frq) const;
    float groupAmplBelowLocked(int level, int group, int q, int area) const;

    // std rather than Qt's: the thread sanitizer sees through pthread locks.
    mutable std::recursive_mutex mutex;
    mutable double shiftFrq = -1.0;
    mutable qint32 shiftSemis = 0;
};
