#pragma once
// A set of tasks that run side by side, each reporting to its own protocol (one
// progress row per task in the GUI's group dialog). Use: addProt once per task,
// then start, then the tasks report, then delete the group (or finish first).
#include <QObject>
#include <QString>
#include <QVector>

class CBackgrWorkProt;

class CBackgrWorkGroup : public QObject
{
    Q_OBJECT
public:
    CBackgrWorkGroup() = default;
    // Deletes every task's protocol.
    ~CBackgrWorkGroup() override;

    const QVector<QString> &names() const { return m_names; }
    const QVector<QString> &texts() const { return m_texts; }
    const QVector<CBackgrWorkProt *> &protocols() const { return m_protocols; }

public slots:
    // A new task with a short identifier ("SPEC") and a user text; the group keeps
    // the returned protocol.
    virtual CBackgrWorkProt *addProt(const QString &name, const QString &text) = 0;
    virtual void start() = 0;
    virtual void finish() = 0;

protected:
    // Appends one task; the group owns prot from now on.
    void appendTask(const QString &name, const QString &text, CBackgrWorkProt *prot);

private:
    QVector<QString> m_names;
    QVector<QString> m_texts;
    QVector<CBackgrWorkProt *> m_protocols;
};
