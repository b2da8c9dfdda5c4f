#pragma once
// Small layouts and chords shared by the score-library tests, and whole files
// read and written, and a disk that fills up.
#include "ScoreChord.h"
#include "ScoreLayoutTemplateParams.h"

#include <QFile>
#include <QString>

#include <csignal>
#include <initializer_list>

#include <sys/resource.h>

namespace staviratest {

inline QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

inline bool writeAll(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

// While it lives, the process may write files of at most this many bytes: a
// disk that fills up after the first bytes. Writing past it fails (EFBIG)
// instead of raising SIGXFSZ.
class FileSizeLimit
{
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        m_ok = getrlimit(RLIMIT_FSIZE, &m_old) == 0;
        m_oldHandler = signal(SIGXFSZ, SIG_IGN);
        rlimit limit = m_old;
        limit.rlim_cur = bytes;
        m_ok = m_ok && setrlimit(RLIMIT_FSIZE, &limit) == 0;
    }
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &m_old);
        signal(SIGXFSZ, m_oldHandler);
    }
    bool ok() const { return m_ok; }

private:
    rlimit m_old{};
    void (*m_oldHandler)(int) = nullptr;
    bool m_ok = false;
};

// Two staves: "Oben" (treble, one sound) and "Baß" (F4-, two sounds), staff
// lines 1.8 mm apart. Surrounded by a line feed each side, as the voice table
// writes it.
inline QString twoStaffLayout()
{
    return QString::fromUtf8("\n<layout>\n <distances>\n  <staffLines normal=\"1.8\"/>\n </distances>\n <staves>\n"
                             "  <staffLayout description=\"Oben\">\n   <notation defaultClef=\"treble\"/>\n"
                             "   <sound instr=\"1\"/>\n  </staffLayout>\n"
                             "  <staffLayout description=\"Baß\">\n   <notation defaultClef=\"F4-\"/>\n"
                             "   <sound instr=\"1\"/>\n   <sound instr=\"1\"/>\n  </staffLayout>\n"
                             " </staves>\n</layout>\n");
}

inline ScoreChord chord(int step, std::initializer_list<int> notes, int flags = 0)
{
    ScoreChord c;
    c.durationStep = step;
    c.flags = flags;
    for (int n : notes)
        c.notes.push_back(ScoreNote{n, 0});
    return c;
}

inline ScoreChord rest(int step)
{
    ScoreChord c;
    c.durationStep = step;
    return c;
}

} // namespace staviratest
