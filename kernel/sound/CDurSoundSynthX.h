#pragma once
// The scheduler of the spectral resynthesis. Every 10 ms it decides which
// spectrum sample should sound: in automatic play for each coming block of the
// output, by the block's place in the output (the start sample's block is heard
// notifyDelay after the start clock, each later block its length later, at the
// tempo factor), so the recording keeps its own timing sample-exactly however
// the threads are scheduled; in sample mode from explicit requests (the mouse
// position in a view). It fetches the sample(s) through a callback or from
// source spectra, hands them to its synthesiser (CDurSoundSynth), which writes
// to the mixer, and reports the audible position through si_playPos when the
// sample's block is heard, so that what is shown coincides with what is heard.
//
// init, playAuto, playSample and stop come from the owner's (GUI) thread and
// hand over through the mutex; the body, the callback and the signals run on
// the scheduler's own thread (receivers in the GUI thread get them queued).
#include <QString>
#include <QThread>

#include <atomic>
#include <climits>
#include <deque>
#include <mutex>
#include <vector>

#include "kernel/sound/CDurSoundXMixPool.h"
#include "wave/CWaveSpectrum.h"

class CSoundOutput;

class CDurSoundSynthX : public QThread
{
    Q_OBJECT
public:
    // Fills the used channels' samples (they come sized to the format's bins)
    // for a spectrum sample index and may append pools to mix in once.
    // Scheduler thread.
    using Callback = void (*)(void *userData, int sample, CSpecSample &sample0, CSpecSample &sample1,
                              std::vector<CDurSoundXMixPool> &mixPools);

    CDurSoundSynthX();
    ~CDurSoundSynthX() override;

    // Stops a running scheduler, checks and stores the set-up; the thread is not
    // started. Either a callback or one source spectrum per used channel gives
    // the samples firstSample..lastSample. False with lastError.
    bool init(CSoundOutput *output, int channelKey, const CWaveSpectrum *formatSpectrum, double synthRate,
              int phaseCorrMode, int phaseCorrParam, int firstSample, int lastSample, bool stereo, bool useChannel0,
              bool useChannel1, const CWaveSpectrum *spectrum0, const CWaveSpectrum *spectrum1, Callback callback,
              void *userData, double notifyInterval);
    // Automatic play from startSample at startClock (program clock) at tempoFactor:
    // the start sample is heard notifyDelay after the start clock, on the first
    // block boundary of the output at or after that moment. Returns the start
    // clock in force: the given one moved up to that boundary (by less than a
    // block), so other engines started with it sound together with this one.
    // synthDelay is part of notifyDelay here (the output's place decides).
    // loopEnd is exclusive; an empty loop plays once. Starts the thread.
    double playAuto(int startSample, double tempoFactor, int loopStart, int loopEnd, double startClock,
                    double synthDelay, double notifyDelay);
    // Sample mode: sample (the smallest int: silence) should sound from time on;
    // force fetches it again even when it sounds already. Starts the thread.
    void playSample(int sample, double time, bool force);
    // Ends the thread and its synthesiser and deactivates the mixer channel.
    void stop();
    QString lastError() const { return error; }

signals:
    void si_playPos(int nInd);
    void si_finished();

protected:
    void run() override;

private:
    struct Request
    {
        double time;
        int sample;
        bool force;
    };
    struct Notification
    {
        bool finished;
        double time;
        int sample;
    };

    // One decision step under the mutex; due notifications go to `due`.
    void decide(double now, int &requested, int &lastSynthesised, std::deque<Notification> &pending,
                std::vector<Notification> &due);
    // Automatic play: the sample of the block at output position pos, or -1
    // past the range. Under the mutex.
    int autoSampleAt(qint64 pos) const;
    // Automatic play: fetches and queues the samples of the blocks up to a few
    // ahead of the synthesiser; their positions go to `pending`. Scheduler thread.
    void queueAhead(class CDurSoundSynth &synth, std::deque<Notification> &pending, CSpecSample local[2],
                    std::vector<CDurSoundXMixPool> &mixPools);
    // The fetch of sample `sample` into `local` (callback or source spectra),
    // its pools into mixPools; returns the samples to hand over.
    void fetch(int sample, CSpecSample local[2], const CSpecSample *given[2],
               std::vector<CDurSoundXMixPool> &mixPools);

    bool initialised = false;
    QString error;
    CSoundOutput *output = nullptr;
    int channelKey = 0;
    CWaveSpectrum formatSpectrum;
    double synthRate = 50.0;
    int phaseCorrMode = 0;
    int phaseCorrParam = 0;
    int firstSample = 0;
    int lastSample = -1;
    bool stereo = false;
    bool useChannel[2] = {false, false};
    const CWaveSpectrum *spectrum[2] = {nullptr, nullptr};
    Callback callback = nullptr;
    void *userData = nullptr;
    double notifyInterval = 0.0;
    std::deque<Request> requests;
    int mode = 0;
    int autoStartSample = 0;
    double tempoFactor = 1.0;
    int loopStart = 0;
    int loopEnd = -1;
    double startClock = 0.0;
    double synthDelay = 0.0;
    double notifyDelay = 0.0;
    // Automatic play: the output position of the start sample's block, the
    // block length in frames, the next block position to queue, the last
    // sample queued (scheduler thread only), and whether the synthesiser's
    // queue must be emptied first.
    qint64 autoStartPos = 0;
    int blockFrames = 1;
    qint64 nextQueuePos = 0;
    int lastQueued = INT_MIN;
    bool queueReset = false;
    int lastNotified = -1;
    double lastNotifyTime = 0.0;
    std::atomic<bool> stopRequested{false};
    std::recursive_mutex mutex;
};
