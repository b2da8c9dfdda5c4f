#pragma once
// Small layouts and chords shared by the score-library tests, and whole files
// read and written, and a disk that fills up.
#include "ScoreChord.h"
#include "ScoreLayoutTemplateParams.h"
#include "Stavira.h"
#include "StaviraDoc.h"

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

// A piano layout as the presets write it: "Klavier R" (treble) and "Klavier L"
// (bass) of the one instrument "Klavier" (a grand staff), one voice each, staff
// lines 1.8 mm apart, 4 spaces above and below each staff's middle line.
inline QString pianoLayout(int voicesPerStaff = 1)
{
    QString sounds;
    for (int v = 0; v < voicesPerStaff; ++v)
        sounds += QStringLiteral("   <sound instr=\"0\"/>\n");
    return QStringLiteral("<layout>\n <distances>\n  <staffLines normal=\"1.8\"/>\n  <systems top=\"8\" between=\"5\"/>\n"
                          " </distances>\n <staves>\n"
                          "  <staffLayout description=\"Klavier R\">\n   <notation defaultClef=\"treble\"/>\n"
                          "   <distances top=\"4\" bottom=\"4\"/>\n   <instrument name=\"Klavier\"/>\n%1  </staffLayout>\n"
                          "  <staffLayout description=\"Klavier L\">\n   <notation defaultClef=\"bass\"/>\n"
                          "   <distances top=\"4\" bottom=\"4\"/>\n   <instrument name=\"Klavier\"/>\n%1  </staffLayout>\n </staves>\n</layout>\n")
        .arg(sounds);
}

// A piano piece of some bars in 4/4 with a quarter pickup, as a score export
// builds it: melody in eighths, quarters, dotted values, triplets, ties over the
// bar line and accidentals in the right hand, chords and rests in the left.
// Bars are 4/4 whole bars; the pickup holds one quarter per voice.
inline StaviraDoc *pianoPiece(Stavira &lib, int bars, int key = 0, bool signs = true)
{
    StaviraDoc *doc = lib.createEmptyDoc(QStringLiteral("Klavierstück"));
    ScoreLayoutTemplateParams p;
    p.firstSystemSigns = signs;
    p.staffKeys = {key, key};
    p.meter = Meter(4, 2);
    p.voicesPerStaff = {1, 1};
    p.systemDistTop = 8;
    p.systemDistBetween = 5;
    if (!doc->layout()->createEmptyTemplate(p, pianoLayout().toUtf8()))
        return nullptr;
    ScorePropsChordsTupletsMeta meta;
    meta.beamByMeter = true;
    meta.tupletBrackets = true;
    const QVector<TPos> at = {TPos(0, 0, 0, 0, 0, 0, 0), TPos(0, 1, 0, 0, 0, 0, 0)};
    auto place = [&](QVector<TPos> pos) {
        for (TPos &t : pos)
            t.setNoteObj(doc->numNoteObjs(t));
        return pos;
    };
    doc->insertChordSequence(place(at), {{chord(2, {39})}, {rest(2)}}, meta, {}, QString(), false, true);
    QVector<ScoreChord> right, left;
    static const int melody[] = {37, 38, 39, 40, 41, 40, 39, 38, 37, 36, 37, 39, 41, 42, 41, 39};
    for (int b = 0; b < bars; ++b) {
        const int m = melody[b % 16];
        switch (b % 4) {
        case 0: // eight eighths with an accidental
            for (int i = 0; i < 8; ++i) {
                ScoreChord c = chord(3, {m + (i % 4)});
                if (i == 3)
                    c.notes[0].alteration = 1;
                right << c;
            }
            break;
        case 1: // dotted quarter, eighth, triplet eighths, quarter tied over the bar line
            right << chord(2, {m}, ScoreChord::DOTTED) << chord(3, {m + 1});
            right << chord(3, {m + 2}, ScoreChord::TRIPLET | ScoreChord::BRACKET_START)
                  << chord(3, {m + 1}, ScoreChord::TRIPLET) << chord(3, {m}, ScoreChord::TRIPLET | ScoreChord::BRACKET_END);
            right << chord(2, {m - 1}, ScoreChord::TIE_TO_NEXT);
            break;
        case 2: // the tied quarter, sixteenths, a half
            right << chord(2, {m - 1}, ScoreChord::TIE_FROM_PREVIOUS);
            for (int i = 0; i < 4; ++i)
                right << chord(4, {m + i});
            right << chord(1, {m, m + 2, m + 4});
            break;
        default: // quarter rest, quarter chord, half with a flat
        {
            right << rest(2) << chord(2, {m, m + 3});
            ScoreChord c = chord(1, {m + 1});
            c.notes[0].alteration = -1;
            right << c;
        }
        }
        // Left hand: bass note and chords.
        const int bass = 24 + (b * 3) % 7;
        if (b % 2 == 0)
            left << chord(1, {bass, bass + 4, bass + 7}) << chord(2, {bass + 2}) << rest(2);
        else
            left << chord(3, {bass}) << chord(3, {bass + 4}) << chord(3, {bass + 7}) << chord(3, {bass + 4})
                 << chord(1, {bass - 7, bass});
    }
    doc->insertChordSequence(place(at), {right, left}, meta, {}, QString(), false, false);
    return doc;
}

// Divides the whole score into systems of barsPerSystem bars each (the pickup
// bar apart from them); false when the division failed.
inline bool divideUniform(StaviraDoc *doc, int barsPerSystem)
{
    ScoreDivisionParams div;
    div.uniformFill = 1;
    div.barsPerSystem = barsPerSystem;
    return doc->divideScore(TSelection(), div, false);
}

} // namespace staviratest
