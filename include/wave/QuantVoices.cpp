/*
 * Turns each voice's tones into written elements and keeps beside them a running sum of their
 * durations as start times. In a rebuild the tones pass through chord creation, transposition for
 * the staff and sorting; the start lists, the latest end and the common length follow in that
 * order, because the closing rests need all of them. The lookups read only these stored lists: the
 * start search yields a voice and an element index, and the tie functions move such an index to
 * the edge of its tie group.
 */
#include "wave/QuantVoices.h"

#include "wave/BeatTab.h"
#include "wave/NoteSpelling.h"

#include "Rounding.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

long long naturalPitch64(long long step)
{
    static const int NATURAL[7] = {0, 2, 4, 5, 7, 9, 11};
    const long long d = step - 60;
    // Rounds towards minus infinity so that the table index stays in 0..6. Step 59 gives d = -1
    // and oct = -1, hence index 6 and -12 + 11 = -1, the B below middle C.
    const long long oct = d >= 0 ? d / 7 : -((-d + 6) / 7);
    return 12 * oct + NATURAL[d - 7 * oct];
}

} // namespace

QuantVoices::QuantVoices()
{
    reset(1);
}

void QuantVoices::reset(int voiceCount)
{
    const size_t n = size_t(std::max(voiceCount, 0));
    m_elements.assign(n, {});
    // Each start list holds a single 0, so the start search finds entry 0 even in a voice without
    // elements.
    m_starts.assign(n, std::vector<CFraction>(1, CFraction()));
    m_maxEnd = CFraction();
    m_totalLength = CFraction();
}

void QuantVoices::rebuild(const BeatTab &beatTable, const std::vector<QuantVoiceTones> &voices, const CMusicKey &key)
{
    rebuild(voices, key, beatTable.musicTime(), beatTable.upbeat(), beatTable.timeToRhythmT(beatTable.duration()));
}

void QuantVoices::rebuild(const std::vector<QuantVoiceTones> &voices, const CMusicKey &key,
                          const CMusicTime &timeSignature, const CFraction &upbeat, double recordingEnd)
{
    const size_t n = voices.size();
    m_elements.assign(n, {});
    m_starts.assign(n, {});

    const NoteSpellingFlags spelling;
    for (size_t v = 0; v < n; ++v) {
        const QuantVoiceTones &in = voices[v];
        std::vector<QuantElem> &elems = m_elements[v];
        createChords(in.starts, in.ends, in.pitches, in.toneSettings.empty() ? nullptr : &in.toneSettings,
                     in.toneIndices.empty() ? nullptr : &in.toneIndices, timeSignature, upbeat, key, spelling, elems);
        if (in.transposition != 0) {
            // Written for the transposing instrument; the written key is the staff's
            // business and not kept here.
            CMusicKey writtenKey;
            // Negated because the transposition says how far the instrument sounds above its
            // writing: -2 is written 2 semitones higher.
            transposeElements(key, -in.transposition, writtenKey, &elems, 0);
        }
        for (QuantElem &e : elems)
            sortNotesByPitch(e.notes, false);
    }

    m_maxEnd = CFraction();
    for (size_t v = 0; v < n; ++v) {
        std::vector<CFraction> &st = m_starts[v];
        st.reserve(m_elements[v].size() + 1);
        st.push_back(CFraction());
        for (const QuantElem &e : m_elements[v])
            st.push_back(st.back() + e.duration());
        if (st.back() > m_maxEnd)
            m_maxEnd = st.back();
    }

    m_totalLength = m_maxEnd;
    if (std::isfinite(recordingEnd) && recordingEnd > m_totalLength.toDouble()) {
        // Whole bars until the recording's end is covered.
        const CFraction bar = timeSignature.barLength();
        // With a latest end of 2, a recording end of 2.3 and a 3/4 bar this is 0.4, rounded up to
        // one bar, so the common length becomes 2.75.
        const double missingBars = (recordingEnd - m_totalLength.toDouble()) / bar.toDouble();
        const qint32 count = qint32(std::ceil(missingBars));
        m_totalLength += bar * CFraction(count, 1);
    }

    for (size_t v = 0; v < n; ++v) {
        std::vector<QuantElem> &elems = m_elements[v];
        const size_t before = elems.size();
        appendRests(m_starts[v].back(), m_totalLength, timeSignature, upbeat, elems);
        for (size_t k = before; k < elems.size(); ++k)
            m_starts[v].push_back(m_starts[v].back() + elems[k].duration());
    }
}

CFraction QuantVoices::findLastStartBefore(const CFraction &t, int voice, int *voiceOut, int *elementOut) const
{
    CFraction best(-1, 1);
    const int first = voice < 0 ? 0 : voice;
    const int last = voice < 0 ? voiceCount() - 1 : std::min(voice, voiceCount() - 1);
    for (int v = first; v <= last; ++v) {
        const std::vector<CFraction> &st = m_starts[size_t(v)];
        const auto above = std::upper_bound(st.begin(), st.end(), t);
        // The entry before the first start later than t; a t below 0 is clamped to entry 0.
        const int k = std::max(int(above - st.begin()) - 1, 0);
        if (st[size_t(k)] > best) {
            best = st[size_t(k)];
            if (voiceOut)
                *voiceOut = v;
            if (elementOut)
                *elementOut = k;
        }
    }
    return best;
}

// Expects an element below the voice's element count, since its flags are read first.
int QuantVoices::firstOfGroup(int voice, int element) const
{
    if (element <= 0)
        return element;
    const std::vector<QuantElem> &elems = m_elements[size_t(voice)];
    while (element > 0 && elems[size_t(element)].hasFlag(QuantElem::TIE_FROM_PREVIOUS))
        --element;
    return element;
}

// An index at or past the last element comes back unchanged, including the element count that the
// start search can return.
int QuantVoices::lastOfGroup(int voice, int element) const
{
    const std::vector<QuantElem> &elems = m_elements[size_t(voice)];
    const int last = int(elems.size()) - 1;
    if (element >= last)
        return element;
    while (element < last && elems[size_t(element)].hasFlag(QuantElem::TIE_TO_NEXT))
        ++element;
    return element;
}

void transposeElements(const CMusicKey &key, int semitones, CMusicKey &keyOut, std::vector<QuantElem> *elements,
                       int hint)
{
    keyOut = key;
    keyOut.transpose(semitones, hint);
    // With 0 semitones the hint may still have changed the key, and then the notes need
    // respelling.
    if (!elements || (semitones == 0 && keyOut == key))
        return;

    const long long df = (long long)keyOut.fifths - key.fifths;
    // A fifth up is 4 steps and 7 semitones; the rounded term takes out the surplus octaves. From
    // C to D, df = 2 and semitones = 2 give 8 - 7 * 1 = 1 step, so E (step 62, pitch 4) becomes
    // step 63 with alteration 4 + 2 - 5 = 1, F sharp.
    const long long shift = 4 * df - 7 * roundHalfAway64((7.0 * double(df) - double(semitones)) / 12.0);
    for (QuantElem &e : *elements) {
        for (QuantNote &note : e.notes) {
            const long long pitch = naturalPitch64(note.step) + note.alteration;
            long long step = note.step + shift;
            long long alteration = pitch + semitones - naturalPitch64(step);
            normalizeStep(step, alteration);
            note.step = qint16(step);
            note.alteration = qint16(alteration);
        }
        e.removeDuplicateSteps();
    }
}

void sortNotesByPitch(std::vector<QuantNote> &notes, bool descending)
{
    const size_t count = notes.size();
    for (size_t i = 0; i + 1 < count; ++i) {
        for (size_t j = i + 1; j < count; ++j) {
            const bool lower = notes[i].pitchAboveMiddleC() < notes[j].pitchAboveMiddleC();
            if (lower == descending)
                std::swap(notes[i], notes[j]);
        }
    }
}
