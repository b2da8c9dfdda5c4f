#pragma once
// Helpers of the audio input tests: a progress protocol that records its reports
// and can cancel, hand-built WAVE files, and fixtures made with sox.
#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringList>
#include <QtEndian>

#include <vector>

#include "CBackgrWorkProt.h"
#include "TestSupport.h"
#include "wave/CWavePool.h"

namespace audiotest {

// Records every value it is given; answers false (cancel) from report number
// `cancelAt` on (counting from 1; 0 never cancels).
class RecordingProt : public CBackgrWorkProt
{
public:
    explicit RecordingProt(int cancelAt = 0) : cancelAt(cancelAt) {}
    bool report(double value) override
    {
        values.push_back(value);
        return cancelAt == 0 || int(values.size()) < cancelAt;
    }
    std::vector<double> values;
    int cancelAt;
};

inline QByteArray le16(quint16 v)
{
    char b[2];
    qToLittleEndian(v, b);
    return QByteArray(b, 2);
}

inline QByteArray le32(quint32 v)
{
    char b[4];
    qToLittleEndian(v, b);
    return QByteArray(b, 4);
}

inline QByteArray chunk(const char *id, const QByteArray &body, qint64 declaredSize = -1)
{
    return QByteArray(id, 4) + le32(quint32(declaredSize < 0 ? body.size() : declaredSize)) + body;
}

inline QByteArray fmtBody(quint16 tag, quint16 channels, quint32 rate, quint16 blockAlign, quint16 bits)
{
    return le16(tag) + le16(channels) + le32(rate) + le32(rate * blockAlign) + le16(blockAlign) + le16(bits);
}

inline QByteArray riffWave(const QByteArray &chunks)
{
    return QByteArray("RIFF") + le32(quint32(chunks.size() + 4)) + QByteArray("WAVE") + chunks;
}

inline QString writeFile(const QString &dir, const QString &name, const QByteArray &bytes)
{
    const QString path = dir + "/" + name;
    QFile f(path);
    if (f.open(QIODevice::WriteOnly))
        f.write(bytes);
    return path;
}

// Makes a file with "sox -n FORMAT... PATH EFFECT..."; empty when sox failed.
inline QString sox(const QString &dir, const QString &name, const QStringList &format,
                   const QStringList &effects)
{
    const QString path = dir + "/" + name;
    return testing::marisco::runTool("sox", QStringList{"-n"} + format + QStringList{path} + effects) ? path
                                                                                                     : QString();
}

} // namespace audiotest
