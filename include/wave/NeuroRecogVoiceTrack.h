#pragma once
// Voice tracking: the most likely pitch path of one voice through its cluster's
// segments, cut into tones at the onsets it passes and kept where loud enough
// and after the first beat.
#include "wave/NeuroRecog.h"

struct NeuroRecogCluster;

// Replaces tones with the tones of the voice at cluster position y; fills
// pathPitches (one MIDI pitch per segment) when given.
void trackVoice(const NeuroRecogCluster &cl, int y, QVector<NeuroRecogTone> &tones, QVector<qint32> *pathPitches);

// 1 loud, 0 undecided, -1 quiet: the mean amplitude of row r over the areas
// a0..a1 against the smoothed loudness at their middle, scaled by voice v's
// volume threshold factor (or the document's when the voice's is negative).
int voiceLoudnessClass(const NeuroRecogCluster &cl, int v, int r, int a0, int a1);
