#pragma once
// The fake help viewer (tests/vltHelper/helpviewer/fake-help-viewer) and its
// record: every start with its process id, arguments and LANG, then every
// line it read. The record's file is named through the environment, which the
// launcher hands on to the viewer.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QString>
#include <QStringList>
#include <QThread>

namespace testing::marisco {

class FakeHelpViewer
{
public:
    static QString dir() { return QStringLiteral(MARISCO_FAKE_VIEWER_DIR); }
    static QString programName() { return QStringLiteral("fake-help-viewer"); }

    // Records into dir/viewer.log from now on.
    explicit FakeHelpViewer(const QString &scratchDir) : m_path(scratchDir + "/viewer.log")
    {
        QFile::remove(m_path);
        qputenv("MARISCO_FAKE_VIEWER_LOG", m_path.toUtf8());
    }

    QStringList lines() const
    {
        QFile f(m_path);
        if (!f.open(QIODevice::ReadOnly))
            return {};
        return QString::fromLocal8Bit(f.readAll()).split('\n', Qt::SkipEmptyParts);
    }
    QStringList linesWith(const QString &prefix) const
    {
        QStringList out;
        for (const QString &line : lines())
            if (line.startsWith(prefix))
                out << line.mid(prefix.size());
        return out;
    }
    // The process ids of the viewer's starts.
    QStringList starts() const { return linesWith("start "); }
    QStringList args() const { return linesWith("arg "); }
    QStringList commands() const { return linesWith("cmd "); }
    QStringList ends() const { return linesWith("end "); }

    // Waits, keeping the events flowing, until the record holds the line;
    // false when it does not appear within the (generous) bound.
    bool waitForLine(const QString &line, int boundMs = 30000) const
    {
        QElapsedTimer clock;
        clock.start();
        while (!lines().contains(line)) {
            if (clock.elapsed() > boundMs)
                return false;
            QCoreApplication::processEvents();
            QThread::msleep(10);
        }
        return true;
    }
    bool waitForCommand(const QString &command, int boundMs = 30000) const
    {
        return waitForLine("cmd " + command, boundMs);
    }

private:
    QString m_path;
};

} // namespace testing::marisco
