#pragma once
// Research data sets made at test time: a plucked note recorded with sox,
// its spectrum and tone carpet written by marisco-analyze (--spec, --carpet),
// note files and settings written by hand, and a MusicNet folder tree.
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>
#include <QtEndian>

#include <cstring>
#include <vector>

#include "TestSupport.h"

namespace testing::marisco {

// One note of a note file, as stored.
struct ResearchNote
{
    double start = 0.0;
    double end = 0.1;
    qint32 pitch = 60;
    qint32 velocity = 80;
    qint32 instrument = 0;
};

// Little-endian fields appended by hand, not through the program's archive.
inline void appendInt32(QByteArray &b, qint32 v)
{
    char raw[4];
    qToLittleEndian(v, raw);
    b.append(raw, 4);
}
inline void appendDouble(QByteArray &b, double v)
{
    quint64 bits = 0;
    std::memcpy(&bits, &v, 8);
    char raw[8];
    qToLittleEndian(bits, raw);
    b.append(raw, 8);
}

// A note file: version 1, the count (the notes' number unless given), then
// per note version 1, start, end, pitch, velocity, instrument.
inline QByteArray noteFileBytes(const std::vector<ResearchNote> &notes, qint32 count = -1)
{
    QByteArray b;
    appendInt32(b, 1);
    appendInt32(b, count >= 0 ? count : qint32(notes.size()));
    for (const ResearchNote &n : notes) {
        appendInt32(b, 1);
        appendDouble(b, n.start);
        appendDouble(b, n.end);
        appendInt32(b, n.pitch);
        appendInt32(b, n.velocity);
        appendInt32(b, n.instrument);
    }
    return b;
}

inline bool writeFileBytes(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

inline QByteArray readFileBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The dumps of one recording, with what their headers say.
struct ResearchDumps
{
    QString spec, carpet;
    QByteArray specBytes, carpetBytes;
    int frames = 0;
    double frameSec = 0.0;
    QString error;
};

// A plucked note (seconds long, mono, 44.1 kHz) in dir, analysed by
// marisco-analyze into dir/rec.spec and dir/rec.carpet. The frame count and
// frame time are read from the spectrum's first bytes (int32 samples, int32
// bins, double samples per second).
inline ResearchDumps makeResearchDumps(const QString &dir, double seconds = 1.0)
{
    ResearchDumps d;
    const QString wav = dir + "/rec.wav";
    QString out;
    if (!runTool("sox", {"-n", "-r", "44100", "-b", "16", "-c", "1", wav, "synth", QString::number(seconds), "pluck",
                         "A3"},
                 &out)) {
        d.error = "sox: " + out;
        return d;
    }
    d.spec = dir + "/rec.spec";
    d.carpet = dir + "/rec.carpet";
    const ToolRun r = runBuiltTool("marisco-analyze", {"--spec", d.spec, "--carpet", d.carpet, wav}, 300000);
    if (r.code != 0) {
        d.error = "marisco-analyze: " + QString::fromLocal8Bit(r.err);
        return d;
    }
    d.specBytes = readFileBytes(d.spec);
    d.carpetBytes = readFileBytes(d.carpet);
    if (d.specBytes.size() < 16) {
        d.error = "spectrum dump too short";
        return d;
    }
    d.frames = qFromLittleEndian<qint32>(d.specBytes.constData());
    const quint64 bits = qFromLittleEndian<quint64>(d.specBytes.constData() + 8);
    double rate = 0.0;
    std::memcpy(&rate, &bits, 8);
    d.frameSec = 1.0 / rate;
    return d;
}

// The dumps as dir/id.spec and dir/id.carpet.
inline bool placeDumps(const ResearchDumps &d, const QString &dir, const QString &id)
{
    return writeFileBytes(dir + "/" + id + ".spec", d.specBytes) &&
           writeFileBytes(dir + "/" + id + ".carpet", d.carpetBytes);
}

} // namespace testing::marisco
