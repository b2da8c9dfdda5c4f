#pragma once
// The short-time spectrum of one or two wave pools: one FFT of the windowed,
// mean-free signal per spectrum sample, band-limited by decimation, sharpened by
// regrouping, with frequency deviations from the phase change between samples.
#include <QString>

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
// prot may be null (no reports, no cancel). The samples are cut into small
// chunks for numParts workers (0: one per ideal thread); the result does not
// depend on it. Calling thread: runs the chunks on Qt's global thread pool
// (parallelForProt) and reports progress at once and every 20 ms.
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
