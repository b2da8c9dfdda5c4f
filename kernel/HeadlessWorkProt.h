#pragma once
// A progress protocol for runs without a GUI (the analysis tool, tests): it
// shows nothing, keeps what was reported in a record that outlives it, and
// answers cancel once asked to, or from its first report on. The times are
// program-clock seconds.
//
// Reports may come from any one thread at a time; the record is read by its
// keeper once the work has ended.
#include "CBackgrWorkProt.h"

#include <QString>

#include <memory>
#include <mutex>

struct HeadlessWorkRecord
{
    // The step's name in a group; empty for a single protocol.
    QString name;
    QString text;
    // The last value reported, on the whole job's scale.
    double progress = 0.0;
    int reports = 0;
    // Some report was answered with cancel.
    bool canceled = false;
    double createdSec = -1.0;
    // The first report of 1.
    double doneSec = -1.0;
    double deletedSec = -1.0;
};

class HeadlessWorkProt : public CBackgrWorkProt
{
    Q_OBJECT
public:
    HeadlessWorkProt(const QString &name, const QString &text, bool cancelAtFirstReport = false);
    ~HeadlessWorkProt() override;

    std::shared_ptr<const HeadlessWorkRecord> record() const { return m_record; }
    // Every later report answers cancel.
    void cancel();
    bool report(double value) override;

signals:
    // On the reporting thread, before the answer: lets a test act at a moment
    // of the computation.
    void si_reported(double value);

private:
    std::shared_ptr<HeadlessWorkRecord> m_record;
    bool m_cancelAtFirstReport;
    bool m_cancel = false;
    std::mutex m_mutex;
};
