/*
 * Records progress reports and answers each with whether to go on.
 */
#include "kernel/HeadlessWorkProt.h"

#include "ProgramClock.h"

HeadlessWorkProt::HeadlessWorkProt(const QString &name, const QString &text, bool cancelAtFirstReport)
    : m_record(std::make_shared<HeadlessWorkRecord>()), m_cancelAtFirstReport(cancelAtFirstReport)
{
    m_record->name = name;
    m_record->text = text;
    m_record->createdSec = getTimeSec();
}

HeadlessWorkProt::~HeadlessWorkProt()
{
    m_record->deletedSec = getTimeSec();
}

void HeadlessWorkProt::cancel()
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    m_cancel = true;
}

bool HeadlessWorkProt::report(double value)
{
    // Emitted before the lock is taken: a directly connected receiver may call cancel(), which
    // locks the same non-recursive mutex, and its cancel already counts for this answer.
    emit si_reported(value);
    const std::lock_guard<std::mutex> lock(m_mutex);
    if (m_cancelAtFirstReport)
        m_cancel = true;
    m_record->progress = value;
    ++m_record->reports;
    // A negative doneSec means not done yet, so later reports of 1 keep the first time.
    if (value >= 1.0 && m_record->doneSec < 0.0)
        m_record->doneSec = getTimeSec();
    m_record->canceled = m_record->canceled || m_cancel;
    return !m_cancel;
}
