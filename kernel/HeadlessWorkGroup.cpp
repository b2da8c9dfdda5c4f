/*
 * Hands out one protocol per task and gathers their records in a shared record that outlives the
 * group.
 */
#include "kernel/HeadlessWorkGroup.h"

#include "ProgramClock.h"

HeadlessWorkGroup::HeadlessWorkGroup(const QString &text, const QString &cancelTask)
    : m_record(std::make_shared<HeadlessWorkGroupRecord>()), m_cancelTask(cancelTask)
{
    m_record->text = text;
    m_record->createdSec = getTimeSec();
}

HeadlessWorkGroup::~HeadlessWorkGroup()
{
    m_record->deletedSec = getTimeSec();
}

CBackgrWorkProt *HeadlessWorkGroup::addProt(const QString &name, const QString &text)
{
    // The empty check keeps a task with an empty name from cancelling when no cancel task was
    // given.
    auto *prot = new HeadlessWorkProt(name, text, !m_cancelTask.isEmpty() && name == m_cancelTask);
    appendTask(name, text, prot);
    m_record->tasks.append(prot->record());
    emit si_protAdded(prot);
    return prot;
}

void HeadlessWorkGroup::start()
{
    m_record->startedSec = getTimeSec();
}
