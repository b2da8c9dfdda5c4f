/*
 * Turns reports into throttled signals and answers with the flag that cancel() sets under the
 * mutex.
 */
#include "CBackgrWorkProtWorker.h"

#include "ProgramClock.h"


void CBackgrWorkProtWorker::cancel()
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    m_canceled = true;
}

bool CBackgrWorkProtWorker::isCanceled() const
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    return m_canceled;
}

bool CBackgrWorkProtWorker::report(double value)
{
    const double now = getTimeSec();
    // A throttled value is not remembered, so reporting it again later can still emit it.
    if (value != m_lastValue && (value == 0.0 || value == 1.0 || now > m_lastTime + 0.05)) {
        emit si_progressChanged(value);
        m_lastValue = value;
        m_lastTime = now;
    }
    return !isCanceled();
}
