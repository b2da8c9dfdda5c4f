/*
 * Copies the tones of each voice into parallel lists for the quantiser, walking them through the
 * table's time index instead of their storage order. Each tone adds one entry to every list, so
 * equal positions belong to the same tone.
 */
#include "kernel/recogDoc/QuantVoicesInput.h"

#include "kernel/recogDoc/RecogToneTable.h"
#include "kernel/recogDoc/VoiceTable.h"

std::vector<QuantVoiceTones> quantVoicesInput(const VoiceTable &voiceTable, const RecogToneTable &toneTable)
{
    std::vector<QuantVoiceTones> voices(size_t(toneTable.voiceCount()));
    for (int v = 0; v < toneTable.voiceCount(); ++v) {
        QuantVoiceTones &out = voices[size_t(v)];
        const std::vector<RecogTone> &tones = toneTable.tones(v);
        for (int index : toneTable.byTime(v)) {
            const RecogTone &t = tones[size_t(index)];
            out.starts.push_back(t.quantStart);
            out.ends.push_back(t.quantEnd);
            out.pitches.push_back(t.pitch);
            // The cast below restores the sign: low bits of 0xffff give -1.
            QuantToneSettings settings;
            // The low 16 bits of the flag hold the tone's accidental choice.
            settings.spellingVariant = qint16(t.flag & 0xffff);
            out.toneSettings.push_back(settings);
            // The position in the voice's tone list, which leads from a quantised tone back to its
            // source.
            out.toneIndices.push_back(index);
        }
        if (v < voiceTable.numVoices()) {
            int staff = 0;
            int voiceInStaff = 0;
            voiceTable.staffOfVoice(v, staff, voiceInStaff);
            out.transposition = voiceTable.staffTranspositions()[staff];
        }
    }
    return voices;
}
