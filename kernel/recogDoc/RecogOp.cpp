/*
 * Exchanges parts of a recognition document between an old and a new value, so that an edit can be
 * undone and redone. Constructors copy the old value out of the document, so an operation has to
 * be built before its change is made; the drag variants then take new values by update.
 * apply(redo) writes one of the two sides back. Whole sets of tone lists go through installTones,
 * which replaces them under the tone mutex and rebuilds the quantised voices once the mutex is
 * free.
 */
#include "kernel/recogDoc/RecogOp.h"

#include "kernel/recogDoc/RecogDoc.h"
#include "kernel/recogDoc/RecogEditor.h"

#include "Rounding.h"

#include <algorithm>
#include <cmath>
#include <mutex>

// m_selAfter stays default-constructed here; the subclasses fill it in their constructor or during
// apply(true), so it is meaningful after the redo at the latest.
RecogOp::RecogOp(RecogDoc *doc, const RecogSel &selBefore) : m_doc(doc), m_selBefore(selBefore) {}

RecogOp::~RecogOp() = default;

void RecogOp::installTones(const RecogToneLists &lists, bool aligned, const QVector<bool> *active) const
{
    {
        // Switches, lists and aligned times change under one lock, so a reader holding the mutex
        // never meets new tones with old switches. The inner block ends the lock before the
        // rebuild.
        std::lock_guard<std::recursive_mutex> lock(m_doc->toneMutex());
        if (active)
            setActiveFlags(*active);
        RecogToneTable &table = m_doc->toneTable();
        table.setTones(lists);
        if (aligned)
            table.calcAlignedTimes(-1, m_doc->beatTab());
    }
    m_doc->rebuildQuantVoices();
}

QVector<bool> RecogOp::activeFlags() const
{
    QVector<bool> flags;
    for (const VoiceValues &v : m_doc->voiceTable().voiceValues())
        flags.append(v.recog.active);
    return flags;
}

// Takes no lock itself; installTones calls it with the tone mutex held.
void RecogOp::setActiveFlags(const QVector<bool> &flags) const
{
    QVector<VoiceValues> &values = m_doc->voiceTable().voiceValues();
    // Only the common length is written: with four voices and three flags, the fourth voice keeps
    // its switch.
    const int n = std::min(values.size(), flags.size());
    for (int v = 0; v < n; ++v)
        values[v].recog.active = flags[v];
}

// ---- finished tones

RecogOpFinish::RecogOpFinish(RecogDoc *doc, const RecogSel &selBefore)
    : RecogOp(doc, selBefore), m_tones(doc->toneTable().tones())
{
}

// Both directions install the same snapshot, because this operation has no separate old and new
// tones.
void RecogOpFinish::apply(bool redo)
{
    // A run would overwrite the tones restored here.
    m_doc->editor()->stopFinishing();
    installTones(m_tones, false);
    if (redo)
        m_selAfter = m_selBefore;
}

// ---- beat table

RecogOpBeatTabDrag::RecogOpBeatTabDrag(RecogDoc *doc, const RecogSel &selBefore)
    : RecogOp(doc, selBefore), m_oldTime(doc->beatTab().musicTime()), m_newTime(m_oldTime),
      m_oldMarks(doc->beatTab().marks()), m_newMarks(m_oldMarks)
{
    // A drag whose updates never pass a selection thus ends with the one it began with.
    m_selAfter = selBefore;
}

// Parts accumulate over the calls: a call with marks alone keeps the time signature of an earlier
// one. The result compares with the start of the drag, not with the previous update, so a mark
// moved away and back gives false.
bool RecogOpBeatTabDrag::update(const CMusicTime *musicTime, const QVector<BeatTabMark> *marks,
                                const RecogSel *selAfter)
{
    if (musicTime)
        m_newTime = *musicTime;
    if (marks)
        m_newMarks = *marks;
    if (selAfter)
        m_selAfter = *selAfter;
    return m_newTime != m_oldTime || m_newMarks != m_oldMarks;
}

// The tones are not stored. Undo gets their times back by computing them again from the restored
// beat table.
void RecogOpBeatTabDrag::apply(bool redo)
{
    {
        // The beat mutex is taken before the tone mutex; code that needs both must keep this
        // order, or two threads can block each other.
        std::lock_guard<std::recursive_mutex> beatLock(m_doc->beatMutex());
        std::lock_guard<std::recursive_mutex> toneLock(m_doc->toneMutex());
        BeatTab &beatTab = m_doc->beatTab();
        beatTab.setMusicTime(redo ? m_newTime : m_oldTime);
        beatTab.setMarks(redo ? m_newMarks : m_oldMarks);
        // Must follow both setters and precede the tone table's steps, which read times from the
        // recalculated beat table.
        beatTab.recalc(m_doc->toneAreas());
        RecogToneTable &table = m_doc->toneTable();
        table.setRhythmTimes(-1, beatTab, m_doc->voiceTable().quantValues());
        table.reindex(-1, false, true);
        table.calcAlignedTimes(-1, beatTab);
    }
    m_doc->rebuildQuantVoices();
}

// ---- settings of the tone table

RecogOpMusicKey::RecogOpMusicKey(RecogDoc *doc, const RecogSel &selBefore, const CMusicKey &newKey)
    : RecogOp(doc, selBefore), m_old(doc->toneTable().key), m_new(newKey)
{
}

// The tone lists stay untouched; the kind FINISH_INPUT tells that a new run has to follow.
void RecogOpMusicKey::apply(bool redo)
{
    m_doc->toneTable().key = redo ? m_new : m_old;
    if (redo)
        m_selAfter = m_selBefore;
}

RecogOpParamsDrag::RecogOpParamsDrag(RecogDoc *doc, const RecogSel &selBefore)
    : RecogOp(doc, selBefore), m_old(doc->toneTable().params), m_new(m_old)
{
}

bool RecogOpParamsDrag::update(const RecogParams &params)
{
    m_new = params;
    return m_new != m_old;
}

void RecogOpParamsDrag::apply(bool redo)
{
    m_doc->toneTable().params = redo ? m_new : m_old;
    if (redo)
        m_selAfter = m_selBefore;
}

RecogOpQuantDrag::RecogOpQuantDrag(RecogDoc *doc, const RecogSel &selBefore)
    : RecogOp(doc, selBefore), m_old(doc->toneTable().quant), m_new(m_old)
{
}

bool RecogOpQuantDrag::update(const CQuantSettings &quant)
{
    m_new = quant;
    return !(m_new == m_old);
}

void RecogOpQuantDrag::apply(bool redo)
{
    m_doc->toneTable().quant = redo ? m_new : m_old;
    if (redo)
        m_selAfter = m_selBefore;
}

RecogOpRecogExportSett::RecogOpRecogExportSett(RecogDoc *doc, const RecogSel &selBefore,
                                               const RecogExportSettings &newSettings)
    : RecogOp(doc, selBefore), m_old(doc->exportSettings()), m_new(newSettings)
{
}

void RecogOpRecogExportSett::apply(bool redo)
{
    m_doc->exportSettings() = redo ? m_new : m_old;
    if (redo)
        m_selAfter = m_selBefore;
}

// ---- standard pitch

RecogOpStdPitchFrq::RecogOpStdPitchFrq(RecogDoc *doc, const RecogSel &selBefore, double newPitchHz)
    : RecogOp(doc, selBefore), m_oldHz(doc->stdPitchFrq()), m_newHz(newPitchHz), m_oldKey(doc->toneTable().key),
      m_newKey(m_oldKey), m_oldTones(doc->toneTable().tones()), m_newTones(m_oldTones)
{
    // Distance in equal-tempered semitones: from 440 to 415 Hz gives about -1.01, so -1, and the
    // tones move up by one; from 440 to 452 Hz gives about 0.47, so 0.
    const double s = 12.0 * std::log2(newPitchHz / m_oldHz);
    // A zero or negative ratio makes the logarithm infinite or NaN, which counts as no shift.
    m_semitones = std::isfinite(s) ? roundHalfUpSat(s) : 0;
    m_newKey.transpose(-m_semitones, 0);
    if (m_semitones == 0)
        return;
    // A tone pushed out of the range stops at its edge: with a lowest pitch of 21, tone 22 lowered
    // by 3 becomes 21, not 19. Shifting back could not recover 22, so undo uses the stored old
    // lists. The 64-bit subtraction cannot overflow.
    const int lo = doc->lowestPitch();
    const int hi = doc->highestPitch();
    for (std::vector<RecogTone> &list : m_newTones)
        for (RecogTone &t : list)
            t.pitch = qint32(std::clamp(qint64(t.pitch) - m_semitones, qint64(lo), qint64(hi)));
}

void RecogOpStdPitchFrq::apply(bool redo)
{
    // Pitch and key go in first, so that they are in place when installTones rebuilds the
    // quantised voices.
    m_doc->setStdPitchFrq(redo ? m_newHz : m_oldHz);
    m_doc->toneTable().key = redo ? m_newKey : m_oldKey;
    installTones(redo ? m_newTones : m_oldTones, false);
    if (redo)
        m_selAfter = m_selBefore;
}

// ---- tones

RecogOpTonesDrag::RecogOpTonesDrag(RecogDoc *doc, const RecogSel &selBefore)
    : RecogOp(doc, selBefore), m_oldActive(activeFlags()), m_newActive(m_oldActive),
      m_oldTones(doc->toneTable().tones()), m_newTones(m_oldTones)
{
    m_selAfter = selBefore;
}

bool RecogOpTonesDrag::canApply(const RecogDoc *doc, const RecogSel &sel)
{
    Q_UNUSED(sel);
    return !doc->editor()->isFinishing();
}

bool RecogOpTonesDrag::update(const RecogToneLists &tones, const RecogSel *selAfter)
{
    m_newTones = tones;
    // Starting from the old switches at each update gives a voice its switch back when its tones
    // are dragged back to where they were.
    m_newActive = m_oldActive;
    bool changed = m_newTones.size() != m_oldTones.size();
    for (int v = 0; v < m_newActive.size(); ++v) {
        // A voice without a list on either side counts as changed; the size tests also keep both
        // accesses in range.
        const bool same = size_t(v) < m_newTones.size() && size_t(v) < m_oldTones.size() &&
                          m_newTones[size_t(v)] == m_oldTones[size_t(v)];
        if (!same) {
            m_newActive[v] = false;
            changed = true;
        }
    }
    if (selAfter)
        m_selAfter = *selAfter;
    return changed;
}

void RecogOpTonesDrag::apply(bool redo)
{
    // The selection is fitted on redo only, as it belongs to the new lists.
    installTones(redo ? m_newTones : m_oldTones, true, redo ? &m_newActive : &m_oldActive);
    // The tone lists may have become shorter since the selection was taken.
    if (redo)
        m_selAfter.makeValid(*m_doc);
}

// ---- voice table

RecogOpVoiceTab::RecogOpVoiceTab(RecogDoc *doc, const RecogSel &selBefore, const QString &newXml,
                                 const QVector<VoiceValues> &newValues, const RecogToneLists &newTones,
                                 const RecogSel &selAfter)
    : RecogOp(doc, selBefore), m_oldXml(doc->voiceTable().xml()), m_newXml(newXml),
      m_oldValues(doc->voiceTable().voiceValues()), m_newValues(newValues), m_oldTones(doc->toneTable().tones()),
      m_newTones(newTones)
{
    m_selAfter = selAfter;
}

void RecogOpVoiceTab::apply(bool redo)
{
    // Layout and values precede the tones, because installTones ends with the rebuild, which then
    // finds all three belonging together.
    VoiceTable &table = m_doc->voiceTable();
    table.setXml(redo ? m_newXml : m_oldXml);
    table.setVoiceValues(redo ? m_newValues : m_oldValues);
    installTones(redo ? m_newTones : m_oldTones, false);
}

RecogOpVoiceTabActive::RecogOpVoiceTabActive(RecogDoc *doc, const RecogSel &selBefore, int voice, bool active)
    : RecogOp(doc, selBefore), m_voice(voice), m_new(active)
{
    // An out-of-range voice leaves m_old false and m_tones empty; apply then returns without a
    // change.
    if (voice >= 0 && voice < doc->voiceTable().voiceValues().size())
        m_old = doc->voiceTable().voiceValues()[voice].recog.active;
    // Kept because the run that follows switching on replaces these tones, and undo must bring
    // them back.
    if (voice >= 0 && voice < doc->toneTable().voiceCount())
        m_tones = doc->toneTable().tones(voice);
}

bool RecogOpVoiceTabActive::canApply(const RecogDoc *doc, const RecogSel &sel, int voice, bool active)
{
    Q_UNUSED(sel);
    Q_UNUSED(voice);
    return active || !doc->editor()->isFinishing();
}

void RecogOpVoiceTabActive::apply(bool redo)
{
    QVector<VoiceValues> &values = m_doc->voiceTable().voiceValues();
    if (m_voice < 0 || m_voice >= values.size())
        return;
    values[m_voice].recog.active = redo ? m_new : m_old;
    // Redo touches the switch alone: the tones are either left for hand edits or replaced by the
    // run.
    if (redo) {
        m_selAfter = m_selBefore;
        return;
    }
    // Only this voice's list returns, so tones of other voices stay as they are now. The direct
    // assignment bypasses setTones, hence the explicit reindex. The tone table has its own voice
    // count and is checked separately.
    if (m_voice < m_doc->toneTable().voiceCount()) {
        std::lock_guard<std::recursive_mutex> lock(m_doc->toneMutex());
        m_doc->toneTable().tones(m_voice) = m_tones;
        m_doc->toneTable().reindex(m_voice, true, true);
    }
    m_doc->rebuildQuantVoices();
}

RecogOpVoiceTabValuesDrag::RecogOpVoiceTabValuesDrag(RecogDoc *doc, const RecogSel &selBefore)
    : RecogOp(doc, selBefore), m_old(doc->voiceTable().voiceValues()), m_new(m_old)
{
}

bool RecogOpVoiceTabValuesDrag::update(const QVector<VoiceValues> &values)
{
    m_new = values;
    return m_new != m_old;
}

void RecogOpVoiceTabValuesDrag::apply(bool redo)
{
    m_doc->voiceTable().setVoiceValues(redo ? m_new : m_old);
    if (redo)
        m_selAfter = m_selBefore;
}

RecogOpVoiceTabXml::RecogOpVoiceTabXml(RecogDoc *doc, const RecogSel &selBefore, const QString &newXml)
    : RecogOp(doc, selBefore), m_old(doc->voiceTable().xml()), m_new(newXml)
{
}

void RecogOpVoiceTabXml::apply(bool redo)
{
    // The layout is set before the rebuild, so the quantised voices are built with it in place.
    m_doc->voiceTable().setXml(redo ? m_new : m_old);
    m_doc->rebuildQuantVoices();
    if (redo)
        m_selAfter = m_selBefore;
}

RecogOpVoiceTabXmlDrag::RecogOpVoiceTabXmlDrag(RecogDoc *doc, const RecogSel &selBefore, const QString &startXml)
    : RecogOp(doc, selBefore), m_old(doc->voiceTable().xml()), m_start(startXml), m_current(startXml)
{
}

// Compared with m_start, not with m_old, which may differ. With document XML A and start B,
// update(B) gives false and update(C) true, while undo returns to A.
bool RecogOpVoiceTabXmlDrag::update(const QString &xml)
{
    m_current = xml;
    return m_current != m_start;
}

void RecogOpVoiceTabXmlDrag::apply(bool redo)
{
    m_doc->voiceTable().setXml(redo ? m_current : m_old);
    m_doc->rebuildQuantVoices();
    if (redo)
        m_selAfter = m_selBefore;
}
