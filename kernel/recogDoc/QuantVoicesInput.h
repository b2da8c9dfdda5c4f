#pragma once
// What the quantised voices read of a recognition document: every voice's tones
// in order of their start, with their aligned times, pitches, spelling choices and
// indices, and the transposition of the voice's staff.
#include "wave/QuantVoices.h"

#include <vector>

class RecogToneTable;
class VoiceTable;

// One entry per voice of the tone table. A voice that the voice table does not
// know (the two tables briefly disagree while the document changes) is written
// untransposed.
std::vector<QuantVoiceTones> quantVoicesInput(const VoiceTable &voiceTable, const RecogToneTable &toneTable);
