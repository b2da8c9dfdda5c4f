#pragma once
// The Windows Media reader (".wma", ".wmv", ".asf"): an asynchronous reader
// (platform/wmf) decodes the file and delivers PCM to a callback object on a
// thread of its own, while the reading thread polls a shared state record and
// reports progress. Follows the reader contract of CAudioFileIO.h.
#include <QAtomicInt>
#include <QCoreApplication>
#include <QRecursiveMutex>
#include <QString>

#include "platform/wmf/WmReader.h"

class CBackgrWorkProt;
class CWavePool;

// The state shared by the reading thread and the callback, one per call. Every
// field is read and written under `lock` once the reader runs.
class CMediaRead
{
    Q_DECLARE_TR_FUNCTIONS(CMediaRead)
public:
    static bool createWavePoolFromMediaFile(const QString &fileName, bool separateChannels, CWavePool *&pool1,
                                            CWavePool *&pool2, QString &msg, CBackgrWorkProt *prot);

    // Poll periods of the reading thread, and the longest it waits for the
    // opened, stopped and closed notifications.
    static constexpr int NOTIFY_POLL_MS = 100;
    static constexpr int SAMPLE_POLL_MS = 20;
    static constexpr int OPEN_TIMEOUT_MS = 60000;
    static constexpr int STOP_CLOSE_TIMEOUT_MS = 10000;
    // Shorter poll periods for a caller that reads many tiny files one after the
    // other (the fuzz target); the program keeps the ones above. Set before any
    // file is read.
    static void setPollPeriods(int notifyMs, int sampleMs);
    // The pools never hold more than this many samples per byte of the file,
    // whatever length the header announces (no real codec comes near it).
    static constexpr qint64 MAX_SAMPLES_PER_FILE_BYTE = 64;
    // Samples the pools start with; they grow with what the decoder delivers.
    static constexpr qint32 START_SAMPLES = 65536;

    bool separateChannels = false;
    bool stereo = false;
    bool bits16 = false;
    // The most samples the pools may grow to.
    qint32 capacity = 1;
    CWavePool *pool1 = nullptr;
    CWavePool *pool2 = nullptr;
    qint32 outputNumber = -1;
    qint32 sampleCount = 0;
    bool opened = false;
    wmf::WmResult openResult = 0;
    bool started = false;
    qint32 state = 0; // 0 reading, 1 end of file, 2 error
    QRecursiveMutex lock;

private:
    bool run(const QString &fileName, QString &msg, CBackgrWorkProt *prot);
};

// Receives the reader's notifications and samples into a CMediaRead record.
// Reader's thread; the reference count may change on any thread.
class CIReadCallback final : public wmf::WmReaderCallback
{
public:
    void addRef() override;
    void release() override;
    wmf::WmResult onStatus(wmf::WmStatus status, wmf::WmResult result, void *context) override;
    wmf::WmResult onSample(quint32 output, qint64 sampleTime, qint64 duration, quint32 flags, wmf::WmBuffer &buffer,
                           void *context) override;

private:
    ~CIReadCallback() override = default;
    QAtomicInt m_ref{1};
};
