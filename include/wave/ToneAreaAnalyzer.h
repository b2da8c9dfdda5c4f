#pragma once
// The tone-area analysis of one recording: from the tone recogniser's profiles
// and carpet it derives per-sample loudness curves, the full amplitude, the onset
// envelope and, at five sharpness levels, the division of the time axis into tone
// areas (onsets per pitch, amplitude per pitch and area). Everything goes into a
// ToneAreaResult.
//
// One analyser per analysis: construct, run once, destroy. Runs on its caller's
// thread and writes the result without its lock; the owner keeps readers away.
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

    // Whether run drops the profile sums once every candidate list is found and
    // each level's rise candidates once that level has used them. Off by default,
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

    // Candidates that every level shares: [0] flux, [t] harmonic type t.
    struct CandidateList
    {
        bool valid = false;
        QVector<ToneArea> areas;
        QVector<ToneAreaPitch> pitches;
    };
    CandidateList candidateCache[5];
    // The rise candidates of each level.
    CandidateList riseCache[5];
    // Fills both caches on all threads.
    void findCandidates();
    // The harmonic (type 1..4) and rise candidates of one pitch.
    void addHarmonicCandidatesOfPitch(QVector<ToneArea> &areas, QVector<ToneAreaPitch> &pitches, int type,
                                      int p) const;
    void addRiseCandidatesOfPitch(QVector<ToneArea> &areas, QVector<ToneAreaPitch> &pitches, int lvl, int p) const;
    void clearCandidates();

    bool releaseEarly = false;
    ToneAreaGeometry geo;
    ToneAreaTicks ticks;
    int numPitches = 0;
};
