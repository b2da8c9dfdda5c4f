/*
 * Extends the recognised single tones to chords. Each tone starts as a chord of one; then the
 * segments are walked in time order, and onsets that no voice of the cluster plays at that moment
 * become candidates. The strongest candidate chooses first, and goes to at most one voice: the one
 * whose chord it widens least within that voice's limits. The tone lists in results stay untouched
 * until the end, because a cursor indexes both them and the chords.
 */
#include "wave/NeuroRecogChords.h"

#include "wave/CTempoMap.h"
#include "wave/MusicValues.h"
#include "wave/NeuroRecogCluster.h"
#include "wave/NeuroRecogVoiceGroups.h"
#include "wave/NeuroRecogVoiceTrack.h"
#include "wave/ToneAreaResult.h"
#include "wave/VoiceRecogSettings.h"

#include <algorithm>
#include <limits>
#include <vector>

namespace {

using Chord = QVector<NeuroRecogTone>;

// The chord's length rounded to a note value is long enough for the voice.
bool longEnough(const NeuroRecogCluster &cl, const VoiceRecogSettings &vs, const Chord &chord)
{
    if (!vs.chordsOnlyLongDur)
        return true;
    const double t0 = cl.env.timeOfTick(chord.first().startFrame - cl.firstBeatTick);
    const double t1 = cl.env.timeOfTick(chord.first().endFrame - cl.firstBeatTick);
    // Note values are denominators, so a smaller number is a longer note. With a limit of 4, a
    // length of 0.4 whole notes rounds to 2 and passes, while 0.1 rounds to 8 and fails.
    return nearestNoteValue(cl.tempoMap.timeToRhythmT(t1) - cl.tempoMap.timeToRhythmT(t0)) <= vs.chordsOnlyDurMin;
}

// Row r turns loud for voice v before the chord ends, while its tone continues.
bool loudInChord(const NeuroRecogCluster &cl, int v, int r, int s, const Chord &chord)
{
    for (int s2 = s; s2 < cl.nSeg; ++s2) {
        if (cl.segEnd(s2) > chord.first().endFrame)
            return false;
        // A new entry in a later segment means that the candidate's tone no longer continues. The
        // first segment is exempt, as it holds the candidate's own onset.
        if (s2 > s && cl.areas.getPitchEntry(cl.level, r, cl.firstArea(s2), cl.frq).state != AreaTone::STATE_NONE)
            return false;
        if (voiceLoudnessClass(cl, v, r, cl.firstArea(s2), cl.lastArea(s2)) == 1)
            return true;
    }
    return false;
}

} // namespace

void completeChords(const NeuroRecogCluster &cl, QVector<QVector<NeuroRecogTone>> &results)
{
    const int n = cl.n;
    std::vector<QVector<Chord>> chords(static_cast<size_t>(n));
    for (int y = 0; y < n; ++y)
        for (const NeuroRecogTone &t : results[cl.C[y]])
            chords[size_t(y)].append(Chord{t});
    std::vector<int> cursor(size_t(n), 0);
    std::vector<char> startsHere(size_t(n), 0);
    std::vector<int> pitchesHere;
    std::vector<ChordCandidate> cands;

    for (int s = 0; s < cl.nSeg; ++s) {
        const int segStart = cl.segStart(s);
        pitchesHere.clear();
        int maxEnd = 0;
        for (int y = 0; y < n; ++y) {
            const QVector<NeuroRecogTone> &tones = results[cl.C[y]];
            int &c = cursor[size_t(y)];
            // The cursor only moves forward, which relies on each voice's tones being ordered by
            // start. It is also the index of the tone's chord.
            while (c < tones.size() && tones[c].startFrame < segStart)
                ++c;
            startsHere[size_t(y)] = c < tones.size() && tones[c].startFrame == segStart;
            if (startsHere[size_t(y)]) {
                pitchesHere.push_back(tones[c].pitch);
                maxEnd = std::max(maxEnd, int(tones[c].endFrame));
            }
        }
        if (pitchesHere.empty())
            continue;

        cands.clear();
        for (int r = cl.lo; r <= cl.hi; ++r) {
            const AreaTone &e = cl.areas.getPitchEntry(cl.level, r, cl.firstArea(s), cl.frq);
            if (e.state != AreaTone::STATE_ONSET || (e.groups & cl.mask) == 0)
                continue;
            // The candidate's value is its highest amount per frame while it continues, up to the
            // latest end of the tones starting here. Dividing by the length keeps long segments
            // from winning by length alone: 30 over 10 frames counts 3, 24 over 6 counts 4.
            double value = 0.0;
            for (int s2 = s; s2 < cl.nSeg; ++s2) {
                const int f0 = cl.segStart(s2);
                const int f1 = cl.segEnd(s2);
                if (f1 > maxEnd)
                    break;
                if (s2 > s
                    && cl.areas.getPitchEntry(cl.level, r, cl.firstArea(s2), cl.frq).state != AreaTone::STATE_NONE)
                    break;
                value = std::max(value, cl.A(r, s2) / double(f1 - f0));
            }
            const int pitch = cl.minPitch0 + r;
            if (value > 0.0 && std::find(pitchesHere.begin(), pitchesHere.end(), pitch) == pitchesHere.end())
                cands.push_back({r, value});
        }
        // Rows were collected ascending; a stable sort keeps equal values that way.
        std::stable_sort(cands.begin(), cands.end(),
                         [](const ChordCandidate &a, const ChordCandidate &b) { return a.value > b.value; });

        // The order matters, since a tone taken earlier uses up room in a chord and may widen its
        // span for those that follow.
        for (const ChordCandidate &cand : cands) {
            const int P = cl.minPitch0 + cand.row;
            int bestPos = -1;
            int bestDist = std::numeric_limits<int>::max();
            for (int y = 0; y < n; ++y) {
                const int v = cl.C[y];
                const VoiceRecogSettings &vs = cl.voices[v];
                if (!startsHere[size_t(y)] || !vs.chords)
                    continue;
                if (P < cl.grouping.voiceMinLimit[v] || P > cl.grouping.voiceMaxLimit[v])
                    continue;
                const Chord &chord = chords[size_t(y)][cursor[size_t(y)]];
                if (chord.size() >= vs.chordsMaxTones)
                    continue;
                const int cLo = chord.first().pitch;
                const int cHi = chord.last().pitch;
                const int span = std::max(cHi, P) - std::min(cLo, P);
                if (span > vs.chordsMaxInterval)
                    continue;
                if (!longEnough(cl, vs, chord) || !loudInChord(cl, v, cand.row, s, chord))
                    continue;
                // For a chord from 60 to 64, pitch 62 lies inside and costs 0, while 67 costs the
                // new span of 7. On equal cost the voice earlier in the cluster keeps the tone.
                const int dist = (cLo <= P && P <= cHi) ? 0 : span;
                if (dist < bestDist) {
                    bestDist = dist;
                    bestPos = y;
                }
            }
            if (bestPos < 0)
                continue;
            Chord &chord = chords[size_t(bestPos)][cursor[size_t(bestPos)]];
            // Copying the first tone gives the new one the chord's start and end; only pitch and
            // accidental are its own.
            NeuroRecogTone tone = chord.first();
            tone.pitch = P;
            tone.alter = cl.areas.alterAt(cl.level, cl.keyFifths, cand.row, cl.firstArea(s), cl.frq);
            // Inserting by pitch keeps the chord ascending, which the span check needs to read its
            // lowest and highest tone from the two ends.
            int at = 0;
            while (at < chord.size() && chord[at].pitch <= P)
                ++at;
            chord.insert(at, tone);
        }
    }

    // Written back only now, as longer lists would have put the cursors out of step with the
    // chords. The tones of a chord end up side by side, lowest first.
    for (int y = 0; y < n; ++y) {
        QVector<NeuroRecogTone> &out = results[cl.C[y]];
        out.clear();
        for (const Chord &chord : chords[size_t(y)])
            out += chord;
    }
}
