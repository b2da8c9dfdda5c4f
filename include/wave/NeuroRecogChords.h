#pragma once
// Chord completion: where voices of a cluster start tones, further onsets of
// the band that sound loud enough are offered, strongest first, to the voice
// whose chord they fit best within its chord rules.
#include "wave/NeuroRecog.h"

struct NeuroRecogCluster;

// An onset row of a segment and its largest per-sample amplitude.
struct ChordCandidate
{
    qint32 row = -1;
    double value = -1.0;
};

// Rewrites results[v] for every voice v of the cluster. Candidates of equal
// value are offered lowest row first, so the outcome never depends on the
// sort's whims.
void completeChords(const NeuroRecogCluster &cl, QVector<QVector<NeuroRecogTone>> &results);
