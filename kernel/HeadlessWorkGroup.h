#pragma once
// A work group for runs without a GUI (the analysis tool, tests): each task
// gets a HeadlessWorkProt; the group's record keeps the tasks' records and
// when the group started and was deleted, also after the group is gone. One
// task, named at construction, cancels from its first report on.
//
// GUI thread (the thread that runs the tasks).
#include "CBackgrWorkGroup.h"
#include "kernel/HeadlessWorkProt.h"

#include <QVector>

#include <memory>

struct HeadlessWorkGroupRecord
{
    QString text;
    QVector<std::shared_ptr<const HeadlessWorkRecord>> tasks;
    double createdSec = -1.0;
    double startedSec = -1.0;
    double deletedSec = -1.0;
};

class HeadlessWorkGroup : public CBackgrWorkGroup
{
    Q_OBJECT
public:
    // cancelTask: the name of the task that cancels; empty for none.
    explicit HeadlessWorkGroup(const QString &text, const QString &cancelTask = QString());
    ~HeadlessWorkGroup() override;

    std::shared_ptr<const HeadlessWorkGroupRecord> record() const { return m_record; }

    CBackgrWorkProt *addProt(const QString &name, const QString &text) override;
    void start() override;
    void finish() override {}

signals:
    // A task was added: lets a test watch its reports.
    void si_protAdded(HeadlessWorkProt *prot);

private:
    std::shared_ptr<HeadlessWorkGroupRecord> m_record;
    QString m_cancelTask;
};
