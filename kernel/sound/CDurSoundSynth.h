#pragma once
// The spectral resynthesis: a time-critical thread that, whenever its mixer
// channel needs data, turns the current spectrum sample into one block ("hop")
// of audio and writes it to the mixer. A sample that does not change keeps
// sounding with continuous phases, so a held position gives a sustained sound.
// A block is made by inverse FFT with weighted overlap-add or, in oscillator
// mode, by one sine oscillator per bin (optionally with a row of overtone
// amplitudes per bin). Wave pools handed over are mixed in once; a cyclic pool
// can be repeated every period, following the loudness of the music.
//
// Owned and fed by the resynthesis scheduler (CDurSoundSynthX) on its thread:
// init, changeSamples and playWavePool come from there; the block loop runs on
// this object's thread. The pending members are handed over under the mutex.
#include <QString>
#include <QThread>

#include <array>
#include <atomic>
#include <complex>
#include <limits>
#include <memory>
#include <mutex>
#include <vector>

#include "kernel/sound/CDurSoundXMixPool.h"
#include "wave/CSpecSample.h"

class CFourierTransform;
class CSoundOutput;
class CWavePool;
class CWaveSpectrum;
class CWindowFunc;

class CDurSoundSynth : public QThread
{
    Q_OBJECT
public:
    // Per bin the amplitudes of harmonics 1..16 (oscillator mode only).
    using OvertoneRows = std::vector<std::array<double, 16>>;

    CDurSoundSynth();
    ~CDurSoundSynth() override;

    // Stops a running synthesiser, checks and takes the set-up, fills the mixer
    // with one latency of silence (warming the overlap-add rings and phases) and
    // starts the thread. synthRate is the requested blocks per second. False with
    // lastError (nothing started) when a check fails. Scheduler thread.
    bool init(CSoundOutput *output, int channelKey, bool stereo, const CWaveSpectrum *spectrum, double synthRate,
              int phaseCorrMode, int phaseCorrParam, const CSpecSample *sample0, const OvertoneRows *overtones,
              const CSpecSample *sample1, bool fftMode, const CWavePool *cyclicPool, double cyclicPeriod,
              double cyclicVolume);
    // Hands over the next sample(s) while the thread runs; a misuse that does not
    // match the set-up ends the program (ERR). Scheduler thread.
    void changeSamples(const CSpecSample *sample0, const OvertoneRows *overtones, const CSpecSample *sample1);
    // Automatic play: the sample(s) for the block that starts at an output
    // position, with pools to mix in from that block's start. The first block
    // that starts at or after the position takes them (the latest of several
    // that are due), so a block carries the sample meant for its place in the
    // output whenever it is written. False when the queue is full or the
    // synthesiser does not run. Scheduler thread (no allocation).
    bool queueSamples(qint64 position, const CSpecSample *sample0, const CSpecSample *sample1,
                      const std::vector<CDurSoundXMixPool> &pools);
    // Drops the queued samples. Any thread.
    void clearQueue();
    // Mixes a pool in once, starting with the next block's sample centre, or
    // offsetSec after that block's start when it is a number (a negative offset
    // skips the pool's head). The pool must outlive its playing. Any thread.
    void playWavePool(const CWavePool *pool, double volume,
                      double offsetSec = std::numeric_limits<double>::quiet_NaN());
    // Makes the thread end; running() turns false once it has ended. Any thread.
    void requestStop() { stopRequested = true; }
    bool running() const { return isRunningFlag.load(); }
    QString lastError() const { return error; }

    // One block: takes the pending sample(s) into the ring, corrects phases,
    // synthesises, mixes pools in and writes to the mixer. Synthesiser thread
    // (and init's pre-roll): no allocation but a mix-pool entry.
    void synthesizeBlock(bool phaseCorrection, bool mute);

    // True when a spectrum of numBins bins gives an inverse FFT of a usable
    // length: 2 numBins - 2, a power of two.
    static bool fftLengthUsable(int numBins);

    // The set-up in force (after a successful init).
    int blockLength() const { return blockLen; }
    int fftLength() const { return fftSize; }
    int ringLength() const { return ringSamples; }
    double blocksPerSec() const { return blocksPerSecond; }
    int synthWindowKind() const { return windowKind; }
    double synthWindowParam() const { return windowParam; }

protected:
    void run() override;

private:
    struct ActivePool
    {
        const CWavePool *pool;
        double volume;
        qint64 startPos;
    };

    struct QueuedSample
    {
        qint64 position = 0;
        CSpecSample samples[2];
        std::vector<CDurSoundXMixPool> pools;
    };

    // Under the mutex: the pending sample(s) as changeSamples takes them.
    void setPending(const CSpecSample *sample0, const OvertoneRows *overtones, const CSpecSample *sample1);
    // Under the mutex: the sample(s) as the ring takes them (a mono output of two
    // channels gets their mix).
    void convertSamples(const CSpecSample *sample0, const CSpecSample *sample1, CSpecSample out[2]);
    void synthesizeFFT(int c);
    void synthesizeOscillators(int c);
    void mixCyclicPool();
    void mixActivePools(qint64 writePos);
    void releaseBuffers();

    std::atomic<bool> isRunningFlag{false};
    QString error;
    double cyclicPos = std::numeric_limits<double>::max();
    int channelKey = 0;
    bool stereo = false;
    bool hasChannel[2] = {false, false};
    double outputLatency = 0.0;
    int phaseCorrMode = 0;
    int phaseCorrParam = 0;
    double cyclicPeriod = 10.0;
    double cyclicVolume = 1.0;
    int numBins = 0;
    double blocksPerSecond = 0.0;
    int sampleRate = 0;
    int blockLen = 0;
    int ringSamples = 0;
    int olaLen = 0;
    int fftSize = 0;
    int useWindow = 0;
    int windowKind = 0;
    double windowParam = 0.0;
    double envelopeDecay = 0.0;
    std::unique_ptr<CWaveSpectrum> ringSpectrum[2];
    OvertoneRows overtones;
    CSoundOutput *output = nullptr;
    std::unique_ptr<CFourierTransform> fft;
    std::unique_ptr<CWindowFunc> window;
    const CWavePool *cyclicPool = nullptr;
    CSpecSample pendingSample[2];
    OvertoneRows pendingOvertones;
    std::vector<CDurSoundXMixPool> pendingPools;
    std::vector<ActivePool> activePools;
    // A ring of samples for coming blocks (automatic play), made at init.
    std::vector<QueuedSample> queue;
    int queueHead = 0;
    int queueCount = 0;
    int ringIndex = 0;
    std::atomic<bool> stopRequested{false};
    double envelope = 0.0;
    std::recursive_mutex mutex;
    std::vector<std::complex<double>> fftBuffer;
    std::vector<double> accumulator;
    std::vector<float> outBlock[2];
    std::vector<double> olaSignal[2];
    std::vector<double> olaWeight[2];
};
