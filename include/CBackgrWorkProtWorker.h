#pragma once
// A progress protocol for a computation on its own worker thread: reports leave
// the thread as the signal si_progressChanged (at most about 20 a second, never
// holding back 0 and 1, never the same value twice in a row), and the GUI thread
// cancels through cancel().
#include "CBackgrWorkProt.h"

#include <mutex>

class CBackgrWorkProtWorker : public CBackgrWorkProt
{
    Q_OBJECT
public:
    CBackgrWorkProtWorker() = default;

    // GUI thread. Every later report answers false; the flag is never reset.
    void cancel();
    // GUI thread.
    bool isCanceled() const;

    // The one reporting worker thread.
    bool report(double value) override;

signals:
    void si_progressChanged(double dProgress);

private:
    bool m_canceled = false;
    // Guards m_canceled only. A standard mutex, so the thread sanitizer sees it.
    mutable std::recursive_mutex m_mutex;
    // Owned by the reporting thread.
    double m_lastValue = -1.0;
    double m_lastTime = 0.0;
};
