#pragma once
// Recognition of one voice cluster: the cluster's pitch band is cut into
// segments at its tone events, each segment's rows are divided among the voices
// by the amplitude found there, each tone run goes as a whole to the voice that
// holds most of it, every voice is tracked through the segments
// (NeuroRecogVoiceTrack.h) and chords are completed (NeuroRecogChords.h).
//
// Rows are pitch indices from the recogniser's lowest pitch; the band is
// lo..hi; cluster position 0 is the lowest voice. Lives for one call on the
// finishing run's worker thread.
#include "wave/NeuroRecog.h"

#include <vector>

struct NeuroRecogVoiceGroups;

struct NeuroRecogCluster
{
    NeuroRecogCluster(const NeuroRecogEnv &env, const ToneAreaResult &areas, const RecogParams &params,
                      const QVector<VoiceRecogSettings> &voices, int firstBeatTick, const CTempoMap &tempoMap,
                      int keyFifths, const NeuroRecogVoiceGroups &grouping, int g, const QVector<int> &C);

    // Segment amplitude of a row, and the band's cumulative amplitude below it,
    // over the accepted area groups.
    double A(int r, int s) const;
    double B(int r, int s) const;
    // First and last area of segment s and its samples [f0, f1).
    int firstArea(int s) const { return segAreas[size_t(s)]; }
    int lastArea(int s) const { return segAreas[size_t(s) + 1] - 1; }
    int segStart(int s) const;
    int segEnd(int s) const;
    // The voice's rows, band-relative pitch indices.
    int rowLo(int v) const;
    int rowHi(int v) const;

    const NeuroRecogEnv &env;
    const ToneAreaResult &areas;
    const RecogParams &params;
    const QVector<VoiceRecogSettings> &voices;
    const int firstBeatTick;
    const CTempoMap &tempoMap;
    const int keyFifths;
    const NeuroRecogVoiceGroups &grouping;
    const int g;
    const QVector<int> C;
    const int n;

    int level = 0;
    int minPitch0 = 0;
    double frq = 440.0;
    int lo = 0;
    int hi = -1;
    int nRows = 0;
    std::vector<int> groups;
    int mask = 0;
    std::vector<int> segAreas;
    int nSeg = 0;
    bool anyChords = false;
    // [row - lo][segment]: cluster position of the owning voice, or -1.
    std::vector<std::vector<int>> owner;
};

// Recognises the cluster and writes results[v] of its voices. counter advances
// by one per voice and is reported against numDocVoices. False on cancel.
bool recogVoiceCluster(NeuroRecogCluster &cl, QVector<QVector<NeuroRecogTone>> &results, int &counter,
                       int numDocVoices, CBackgrWorkProt *prot, QVector<NeuroRecogPitchPaths> *pitchPaths);

// Splits the band lo..hi of one segment among n = p.size() + 1 voices: p holds
// the ascending amplitude shares at which one voice ends and the next begins,
// cum[k] the amplitude of rows lo..lo+k-1 (nRows + 1 entries), total = cum[nRows].
// Voice y gets the rows [low[y], high[y]).
void neuroRecogRowSplit(const QVector<double> &p, const std::vector<double> &cum, double total, int lo, int hi,
                        std::vector<int> &low, std::vector<int> &high);
