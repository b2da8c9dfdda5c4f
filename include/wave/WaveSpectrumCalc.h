#pragma once
// The short-time spectrum of one or two wave pools: one FFT of the windowed,
// mean-free signal per spectrum sample, band-limited by decimation, sharpened by
// regrouping, with frequency deviations from the phase change between samples.
#include <QString>

#include <atomic>
#include <mutex>

class CBackgrWorkProt;
class CWavePool;
class CWaveSpectrum;

// The FFT size for a window length: the nearest power of two to the window's
// wave samples, ties to the lower one; at least 2.
int Wave_calcFFTSize(double seconds, int waveRate);

// The frame and bin counts that Wave_createFFTSpectrumFromPool gives for an
// area of a recording at waveRate, without computing anything: for checking
// stored counts before a spectrum is allocated. Counting stops after
// maxFrames + 1 frames, so a huge count costs no more than the one checked
// against. False when the arguments give no spectrum.
bool Wave_fftSpectrumCounts(int waveRate, int areaStart, int areaEnd, int fftSize, double specSampleRate,
                            double maxFrq, int maxFrames, int &numSamples, int &numFrqs);

// A new spectrum of the area [areaStart, areaEnd] (wave samples, inclusive) of
// pool0 (left or only channel) and pool1 (right), combined by the stereo mode
// (0 mean, 1 left, 2 right, 3 half difference). fftSize is the analysis window
// in wave samples (a power of two >= 2); maxFrq 0 means no band limit. Returns
// null with the reason in *error (when given), or "CANCEL" when prot cancelled;
// prot may be null (no reports, no cancel). numParts splits the work into that
// many parallel parts (0: one per ideal thread); the result does not depend on
// it. Calling thread: runs the parts on Qt's global thread pool and polls.
CWaveSpectrum *Wave_createFFTSpectrumFromPool(const CWavePool *pool0, const CWavePool *pool1, int stereoMode,
                                              int areaStart, int areaEnd, int fftSize, double specSampleRate,
                                              int windowKind, double windowParam, bool calcDevs, bool regroup,
                                              double maxFrq, QString *error, CBackgrWorkProt *prot,
                                              int numParts = 0);

// The spectrum of a whole recording with the recognition document's defaults:
// 0.1 s window, 100 spectrum samples per second, Gaussian window 2.0,
// deviations and regrouping, up to 10000 Hz; a stereo recording's channels are
// averaged (pool1 null: the one channel of a mono recording).
CWaveSpectrum *Wave_createDocumentSpectrum(const CWavePool *pool0, const CWavePool *pool1, QString *error,
                                           CBackgrWorkProt *prot);

// One parallel part of the computation.
struct CCreateFFTSpectrumFromPool_Data
{
    int shortWindowDivisor = 4;
    int regroupSpreadHalfWidth = 1;
    int blendStartBin = 10;
    int blendEndBin = 80;
    double blendMax = 0.5;

    const CWavePool *pool0 = nullptr;
    const CWavePool *pool1 = nullptr;
    int stereoMode = 0;
    int areaStart = 0;
    int areaEnd = 0;
    int fftSize = 0;
    double specSampleRate = 0.0;
    int windowKind = 0;
    double windowParam = 0.0;
    bool calcDevs = false;
    bool regroup = false;
    double maxFrq = 0.0;

    int waveRate = 0;
    int decimation = 1;
    int decimatedFFTSize = 0;
    double waveSampleTime = 0.0;
    double specSampleTime = 0.0;
    int numSamples = 0;
    int fullNumFrqs = 0;
    int numFrqs = 0;

    CWaveSpectrum *spectrum = nullptr;
    // Guards progress (a standard mutex, so that the thread sanitizer sees it).
    std::recursive_mutex *mutex = nullptr;
    int partFirst = 0;
    int partLast = -1;
    std::atomic<bool> running{false};
    std::atomic<bool> cancel{false};
    int progress = 0;
};

// The body of one part: computes the samples partFirst..partLast (and regroups
// them). Any worker thread; writes only its own samples.
void Wave_createFFTSpectrumPart(CCreateFFTSpectrumFromPool_Data *data);
