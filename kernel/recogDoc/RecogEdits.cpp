/*
 * Composes edits of voices, tones and beat marks into undoable operations. Each edit changes
 * copies of the document's tables and passes them to an operation instead of writing to the
 * document. The operation is constructed with the selection from before the edit, so a method that
 * overwrites sel first takes a copy. Tone and mark edits go through the operation's update, whose
 * verdict the editor receives together with the operation; the voice table change has no such
 * step.
 */
#include "kernel/recogDoc/RecogEdits.h"

#include "kernel/recogDoc/RecogDoc.h"
#include "kernel/recogDoc/RecogEditor.h"
#include "kernel/recogDoc/RecogOp.h"
#include "kernel/sound/SoundFrameTime.h"

#include "Rounding.h"
#include "ToolsErr.h"

#include <algorithm>

namespace {

// Taps and found bar lines meet within this time.
constexpr double kTapWindowSec = 0.1;
// The tracker's coarse grid for tapped beats.
constexpr double kTapTrackTickSec = 0.03;

} // namespace

RecogEdits::RecogEdits(RecogDoc *doc) : m_doc(doc) {}

void RecogEdits::changeVoiceTable(const VoiceTable &table, RecogSel &sel, const QString &name)
{
    VoiceTable t;
    t.assign(table);
    t.clampPitchRanges(m_doc->lowestPitch(), m_doc->highestPitch());
    QVector<VoiceValues> values = t.voiceValues();
    const QVector<VoiceValues> &current = m_doc->voiceTable().voiceValues();
    const int shared = std::min(values.size(), current.size());
    // GUI state is carried over by position: with 3 current and 5 new voices, voices 0 to 2 take
    // theirs over, while 3 and 4 keep what the new table brings.
    for (int v = 0; v < shared; ++v)
        values[v].userData = current[v].userData;
    const RecogSel before = sel;
    sel.clear();
    auto *op = new RecogOpVoiceTab(m_doc, before, t.xml(), values, RecogToneLists(size_t(t.numVoices())), sel);
    m_doc->editor()->doOp(op, name, sel);
}

bool RecogEdits::canAlignToneBoxes(const RecogSel &sel) const
{
    Q_UNUSED(sel);
    return m_doc->toneTable().hasOffRasterTones() && !m_doc->editor()->isFinishing();
}

void RecogEdits::alignToneBoxes(bool setFrames, RecogSel &sel)
{
    if (!canAlignToneBoxes(sel))
        return;
    const QVector<RecogSelTone> moved = m_doc->toneTable().tonesOffQuant();
    RecogToneLists lists = m_doc->toneTable().tones();
    for (const RecogSelTone &pair : moved) {
        // The tones are changed in place and no list shifts, so the pairs in moved still name the
        // same tones when they become the selection.
        RecogTone &t = lists[size_t(pair.voice)][size_t(pair.toneIndex)];
        t.start = t.quantStart;
        t.end = t.quantEnd;
        // Has to follow the new start and end, because the frames are computed from them.
        if (setFrames)
            t.setFramesFromTimes(m_doc->beatTab());
    }
    RecogSel after = sel;
    after.setTones(moved);
    after.snapAnchor(*m_doc);
    auto *op = new RecogOpTonesDrag(m_doc, sel);
    const bool valid = op->update(lists, &after);
    m_doc->editor()->doOpChecked(op, tr("Tonkästchen angleichen"), valid, sel);
}

void RecogEdits::setBeatMarkKind(int kind, RecogSel &sel)
{
    QVector<BeatTabMark> marks = m_doc->beatTab().marks();
    if (sel.isBeatMarks())
        for (qint32 index : sel.beatMarks)
            if (index >= 0 && index < marks.size())
                marks[index].kind = kind;
    auto *op = new RecogOpBeatTabDrag(m_doc, sel);
    const bool valid = op->update(nullptr, &marks, nullptr);
    m_doc->editor()->doOpChecked(op, tr("Schlagmarke (Eigenschaften)"), valid, sel);
}

bool RecogEdits::setRecordedBeats(const QVector<double> &tapSec, RecogSel &sel)
{
    if (tapSec.isEmpty())
        ERR("RecogEdits::setRecordedBeats - Invalid beat-times vector length");
    const BeatTab &beatTab = m_doc->beatTab();
    const int lastFrame = std::max(m_doc->frameCount() - 1, 0);
    // A tap is a beat as heard: the frame whose window centre lies there.
    const SoundFrameTime frameTime = SoundFrameTime::ofDoc(*m_doc);
    QVector<int> taps;
    for (double t : tapSec)
        taps.append(frameTime.secToFrameIndex(t));

    // The tap window in ticks: a tick length of 0.01 s gives w = 10.
    const int w = roundHalfUpSat(kTapWindowSec / beatTab.tickLength());
    const int margin = std::max(w, int(beatTab.minBarDistTicks()));
    // Taps arrive in time order; min and max keep the cleared span whole even
    // when they do not.
    const auto span = std::minmax_element(taps.begin(), taps.end());
    // Marks between the outermost taps go too, however far from a tap they lie. With taps from 200
    // to 500 and a margin of 30, those from 170 to 530 are dropped, both ends included.
    const int clearFrom = std::clamp(*span.first - margin, 0, lastFrame);
    const int clearTo = std::clamp(*span.second + margin, 0, lastFrame);
    QVector<BeatTabMark> marks;
    for (const BeatTabMark &m : beatTab.marks())
        if (m.tick < clearFrom || m.tick > clearTo)
            marks.append(m);

    BeatRecog3::Params params;
    std::vector<double> onset, dist;
    std::vector<qint32> constraint, barConstraint;
    beatTab.prepareBeatRecog(marks, m_doc->toneAreas(), params, onset, dist, constraint, barConstraint);
    const int n = int(barConstraint.size());
    for (int i = 0; i < taps.size(); ++i) {
        // Where two windows overlap the later tap wins: with w = 10 and taps at 100 and 115,
        // frames 90 to 104 carry hint 0 and 105 to 125 carry hint 1. A window wholly behind the
        // last frame leaves from above to and writes nothing.
        const int from = std::max(taps[i] - w, 0);
        const int to = std::min(taps[i] + w, n - 1);
        for (int f = from; f <= to; ++f)
            barConstraint[size_t(f)] = i;
    }
    qint32 firstBarPos = 0;
    std::vector<qint32> beats;
    bool honoured = false;
    BeatRecog3::trackBeatEff(kTapTrackTickSec, params, onset, dist, constraint, barConstraint, firstBarPos, beats,
                             &honoured);

    const int num = std::max(beatTab.musicTime().numerator, 1);
    QVector<int> added;
    for (size_t j = 0; j < beats.size(); ++j) {
        // Picks the bar lines out of the beats: with 3 beats per bar and firstBarPos 1 these are j
        // = 2, 5, 8. The signed type keeps the sum right for a negative firstBarPos.
        if ((qint64(j) + firstBarPos) % num != 0)
            continue;
        const int tick = beats[j];
        const bool nearTap =
            std::any_of(taps.begin(), taps.end(), [&](int tap) { return std::abs(tick - tap) <= w; });
        if (!nearTap)
            continue;
        BeatTabMark mark;
        mark.tick = tick;
        mark.kind = 0;
        // Keeps the marks ascending by tick. The indices already in added stay right as long as
        // the beats ascend, since each later insertion then lies behind the earlier ones.
        const auto at = std::upper_bound(marks.begin(), marks.end(), tick,
                                         [](int t, const BeatTabMark &m) { return t < m.tick; });
        const int index = int(at - marks.begin());
        marks.insert(index, mark);
        added.append(index);
    }

    const RecogSel before = sel;
    sel.setBeatMarks(added);
    auto *op = new RecogOpBeatTabDrag(m_doc, before);
    const bool valid = op->update(nullptr, &marks, &sel);
    m_doc->editor()->doOpChecked(op, tr("Taktschläge klopfen"), valid, sel);
    return honoured;
}
