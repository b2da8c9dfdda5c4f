#pragma once
// The tone-area analysis of one recording: from the tone recogniser's profiles
// and carpet it derives per-sample loudness curves, the full amplitude, the onset
// envelope and, at five sharpness levels, the division of the time axis into tone
// areas (onsets per pitch, amplitude per pitch and area). Everything goes into a
// ToneAreaResult.
//
// One analyser per analysis: construct, run once, destroy. Its work is split over
// Qt's global pool with the caller's thread taking part; the result is the same
// whatever the pool's size. Only the caller's thread writes the result (without
// its lock; the owner keeps readers away) and reports to the protocol.
#include "wave/ToneArea.h"

#include <QVector>

#include <vector>

class CBackgrWorkProt;
class ToneAreaResult;
class ToneRecog;

// The window lengths of the analysis in spectrum samples, taken once from the
// recogniser's time grid.
struct ToneAreaTicks
{
    int t005 = 5;   // 0.05 s
    int t007 = 7;   // 0.07 s
    int t010 = 10;  // 0.1 s
    int t011 = 11;  // 0.11 s
    int t020 = 20;  // 0.2 s
    int t030 = 30;  // 0.3 s
    int t040 = 40;  // 0.4 s
    int t100 = 100; // 1 s

    static ToneAreaTicks fromRecog(const ToneRecog &recog);

    // A smoothing window of at least the given length in samples with a centre: one
    // longer when even.
    static int odd(int ticks) { return ticks % 2 == 0 ? ticks + 1 : ticks; }
};

// The pitch range and sample grid of an analysis.
struct ToneAreaGeometry
{
    int minPitch = 21;
    int maxPitch = 108;
    int numExtPitches = 138;
    int numSamples = 0;
    double stdPitchFrq = 440.0;
};

class ToneAreaAnalyzer
{
public:
    ToneAreaAnalyzer() = default;
    ToneAreaAnalyzer(const ToneAreaAnalyzer &) = delete;
    ToneAreaAnalyzer &operator=(const ToneAreaAnalyzer &) = delete;

    // Whether run drops the profile sums once every candidate list is found, and
    // the candidates and background sums once the levels are worked out. Off by default,
    // so that tests and research tools can still read them after the run; the
    // document's load turns it on to lower its peak memory. The results are the
    // same either way.
    void setReleaseEarly(bool on) { releaseEarly = on; }

    // The whole analysis into result. prot may be null. False when the user
    // cancelled: the levels computed so far keep their new content, the others
    // their old, the onset envelope is not recomputed and the protocol's area is
    // left on the interrupted level.
    bool run(ToneRecog *recog, ToneAreaResult *result, CBackgrWorkProt *prot);

    // The analysis from curves already at hand instead of a recogniser:
    // ampl per sample, cumProfile per extended pitch and cumBackgr per pitch (each
    // numSamples + 1 running sums from 0). Without a recogniser the levels build
    // no instrument net. For research tools and tests.
    bool runFromCurves(const ToneAreaGeometry &geometry, const ToneAreaTicks &ticks, std::vector<float> ampl,
                       std::vector<std::vector<float>> cumProfile, std::vector<std::vector<float>> cumBackgr,
                       ToneAreaResult *result, CBackgrWorkProt *prot);

    // ---- steps of the analysis (called by run; open for tests)

    void calcFullAmpl();
    // One level's areas into the result (the candidates are found first when
    // they are not yet).
    bool calcLevel(int level, CBackgrWorkProt *prot);
    void calcOnsetEnv();

    // Whether within r samples of i the mean background of the pitch over the next
    // w samples exceeds a thousandth of the full amplitude and x times the mean over
    // the w samples before.
    bool hasRise(int pitch, int i, int r, int w, double x) const;
    // Onset candidates (window and pitch, appended in parallel).
    void addFluxCandidates(QVector<ToneArea> &areas, QVector<ToneAreaPitch> &pitches) const;
    void addHarmonicCandidates(QVector<ToneArea> &areas, QVector<ToneAreaPitch> &pitches, int type) const;
    void addRiseCandidates(QVector<ToneArea> &areas, QVector<ToneAreaPitch> &pitches, int level) const;

    // Amplitude cleaning across pitches of one level's [pitch][area] table, for the
    // pitch indices first..last. Below middle C each pitch loses twice its louder
    // neighbour; from middle C up each loses five times the energy that stands in
    // three neighbouring semitones within two semitones of it.
    static void suppressLowNeighbours(std::vector<std::vector<float>> &amp, int first, int last);
    static void suppressHighBroadband(std::vector<std::vector<float>> &amp, int first, int last);
    // Of two neighbouring pitches in an area only the louder keeps its amplitude
    // (the lower one on a tie), pitch pair by pitch pair upwards.
    static void excludeNeighbours(std::vector<std::vector<float>> &amp);

    // The curves (valid after the preparation).
    const std::vector<float> &amplCurve() const { return ampl; }
    const std::vector<float> &amplSmoothCurve() const { return amplSmooth; }
    const std::vector<float> &amplLongCurve() const { return amplLong; }
    const std::vector<std::vector<float>> &cumProfileSums() const { return cumProfile; }
    const std::vector<std::vector<float>> &cumBackgrSums() const { return cumBackgr; }

private:
    using Candidates = std::vector<ToneAreaCandidate>;

    bool prepare(ToneRecog *recog, ToneAreaResult *result, CBackgrWorkProt *prot);
    // The smoothed curves from ampl.
    void smoothCurves();
    // run from step 3 on; from/to is the protocol's area at the start.
    bool analyse(CBackgrWorkProt *prot, double from, double to);

    ToneRecog *recog = nullptr;
    ToneAreaResult *result = nullptr;
    std::vector<std::vector<float>> cumProfile;
    std::vector<float> ampl;
    std::vector<float> amplSmooth;
    std::vector<float> amplLong;
    std::vector<std::vector<float>> cumBackgr;

    // The candidate lists, found together on all threads: [0] flux, [t] harmonic
    // type t; the rise candidates by factor (levels 0, 1 and from 2 on share
    // theirs). Level l takes flux, harmonic 1..l and its rise list, in that order.
    bool candidatesFound = false;
    Candidates fluxAndHarmonic[5];
    Candidates rise[3];
    ToneAreaEdges edges;
    static int riseListOf(int level) { return level < 2 ? level : 2; }
    void findCandidates();
    void findFluxCandidates(Candidates &out) const;
    // The harmonic candidates of one pitch for the types 1..4 (out[type - 1]),
    // and its rise candidates for each rise list.
    void findHarmonicCandidatesOfPitch(int p, Candidates out[4]) const;
    void findRiseCandidatesOfPitch(int p, Candidates out[3]) const;
    void clearCandidates();

    // A level's areas, tone states and cleaned amplitudes into a scratch result
    // (its slot `level`), on any thread; the only level step that reads the
    // candidates and background sums. The scratch then makes its derived tables
    // and goes into the result in order with the level's progress reports.
    void findLevelAreas(int level, ToneAreaResult &tables) const;
    bool commitLevel(int level, ToneAreaResult &tables, CBackgrWorkProt *prot);

    bool releaseEarly = false;
    ToneAreaGeometry geo;
    ToneAreaTicks ticks;
    int numPitches = 0;
};
