#include "wave/CWaveFileIO.h"

#include <QFile>
#include <QtEndian>

#include <cstring>
#include <vector>

#include "CBackgrWorkProt.h"
#include "wave/CAudioFileIO.h"
#include "wave/CWavePool.h"

namespace {

enum : quint16 { FORMAT_PCM = 1, FORMAT_IEEE_FLOAT = 3 };

struct ChunkHeader
{
    char id[4];
    quint32 size;
};

bool readChunkHeader(QFile &f, ChunkHeader &h)
{
    char raw[8];
    if (f.read(raw, 8) != 8)
        return false;
    std::memcpy(h.id, raw, 4);
    h.size = qFromLittleEndian<quint32>(raw + 4);
    return true;
}

// Walks the chunks from `firstChunk` until the one named `id`; on success the
// file stands at its body. Chunks follow each other without pad bytes.
bool findChunk(QFile &f, qint64 firstChunk, const char *id, ChunkHeader &h)
{
    if (!f.seek(firstChunk))
        return false;
    for (;;) {
        if (!readChunkHeader(f, h))
            return false;
        if (std::memcmp(h.id, id, 4) == 0)
            return true;
        if (!f.seek(f.pos() + qint64(h.size)))
            return false;
    }
}

// Converts n frames of one block into the pools from frame index `at` on. The
// samples of frame k, channel c lie at k * channels + c.
template <typename T, typename One, typename Mean>
void convertBlock(const char *data, int n, int channels, bool separate, CWavePool *p1, CWavePool *p2,
                  int at, One one, Mean mean)
{
    float *out1 = p1->samples.data() + at;
    float *out2 = p2 ? p2->samples.data() + at : nullptr;
    auto sample = [data](int i) { return qFromLittleEndian<T>(data + size_t(i) * sizeof(T)); };
    if (channels == 1) {
        for (int k = 0; k < n; ++k)
            out1[k] = one(sample(k));
        return;
    }
    for (int k = 0; k < n; ++k) {
        const T l = sample(2 * k);
        const T r = sample(2 * k + 1);
        if (separate) {
            out1[k] = one(l);
            out2[k] = one(r);
        } else {
            out1[k] = mean(l, r);
        }
    }
}

float floatOne(float v) { return v; }

} // namespace

bool CWaveFileIO::createWavePoolFromWaveFile(const QString &fileName, bool separateChannels,
                                             CWavePool *&pool1, CWavePool *&pool2, QString &msg,
                                             CBackgrWorkProt *prot)
{
    msg = tr("Fehler beim Laden der Datei '%1'").arg(fileName);
    pool1 = nullptr;
    pool2 = nullptr;
    auto fail = [&msg](const QString &reason) {
        msg += reason;
        return false;
    };

    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly))
        return fail(tr(": Die Datei konnte nicht geöffnet werden."));
    char riff[12];
    if (f.read(riff, 12) != 12)
        return fail(tr(": Fehler beim Lesen des RIFF-Chunks."));
    if (std::memcmp(riff, "RIFF", 4) != 0)
        return fail(tr(": RIFF-Chunk nicht gefunden."));
    if (std::memcmp(riff + 8, "WAVE", 4) != 0)
        return fail(tr(": Datei enhält keine WAV-Daten."));
    const qint64 firstChunk = f.pos();

    ChunkHeader h;
    if (!findChunk(f, firstChunk, "fmt ", h))
        return fail(tr(": Fehler beim Suchen des Format-Chunks."));
    char fmt[16];
    if (f.read(fmt, 16) != 16)
        return fail(tr(": Fehler beim Lesen des Formats."));
    const quint16 formatTag = qFromLittleEndian<quint16>(fmt);
    const quint16 channels = qFromLittleEndian<quint16>(fmt + 2);
    const qint32 sampleRate = qFromLittleEndian<qint32>(fmt + 4);
    const quint16 blockAlignStated = qFromLittleEndian<quint16>(fmt + 12);
    const quint16 bits = qFromLittleEndian<quint16>(fmt + 14);

    if (formatTag != FORMAT_PCM && formatTag != FORMAT_IEEE_FLOAT)
        return fail(tr(": Ungültiges WAV-Format."));
    if (channels != 1 && channels != 2)
        return fail(tr(": Ungültiges WAV-Format. Anzahl Kanäle der Datei ist %1, muss aber 1 (Mono) oder 2 (Stereo) sein.")
                        .arg(channels));
    if (formatTag == FORMAT_PCM && bits != 8 && bits != 16)
        return fail(tr(": Ungültiges WAV-Format. Bittiefe der Datei (PCM) ist %1, muss aber 8 oder 16 sein.").arg(bits));
    if (formatTag == FORMAT_IEEE_FLOAT && bits != 32)
        return fail(tr(": Ungültiges WAV-Format. Bittiefe der Datei (IEEE_FLOAT) ist %1, muss aber 32 sein.").arg(bits));
    // A rate of 0 or one that reads as negative would make every later time
    // computation divide by it.
    if (sampleRate < 1)
        return fail(tr(": Ungültige Sample-Rate %1.").arg(sampleRate));
    // Frames are taken at channels x sample width. A larger block align would put
    // every frame but the first at the wrong place; a smaller one (or 0) cannot
    // hold a frame at all and is taken as the frame size the format implies.
    const int frameBytes = channels * (bits / 8);
    if (blockAlignStated > frameBytes)
        return fail(tr(": Ungültiges WAV-Format. Blockgröße der Datei ist %1, muss aber %2 sein.")
                        .arg(blockAlignStated)
                        .arg(frameBytes));
    const int blockAlign = frameBytes;

    if (!findChunk(f, firstChunk, "data", h))
        return fail(tr(": Fehler beim Suchen des Daten-Chunks."));
    const qint32 dataSize = qint32(h.size);
    const qint32 numFrames = dataSize / blockAlign;
    if (numFrames <= 0)
        return fail(tr(": Sample-Anzahl ist 0."));
    // A size that claims more than the file holds must not size the pools.
    if (qint64(numFrames) * blockAlign > f.size() - f.pos())
        return fail(tr(": Kann Daten nicht lesen."));

    const bool stereoPools = channels == 2 && separateChannels;
    AudioPoolPair pools;
    pools.first.reset(new CWavePool(0));
    pools.first->resetToSilence(numFrames);
    pools.first->setSampleRate(sampleRate);
    if (stereoPools) {
        pools.second.reset(new CWavePool(0));
        pools.second->resetToSilence(numFrames);
        pools.second->setSampleRate(sampleRate);
    }

    std::vector<char> buffer(size_t(blockAlign) * BLOCK_FRAMES);
    for (qint32 done = 0; done < numFrames; done += BLOCK_FRAMES) {
        const int n = int(std::min<qint64>(BLOCK_FRAMES, qint64(numFrames) - done));
        const qint64 bytes = qint64(n) * blockAlign;
        if (f.read(buffer.data(), bytes) != bytes)
            return fail(tr(": Kann Daten nicht lesen."));
        CWavePool *p1 = pools.first.get();
        CWavePool *p2 = pools.second.get();
        if (formatTag == FORMAT_IEEE_FLOAT)
            convertBlock<float>(buffer.data(), n, channels, stereoPools, p1, p2, done, floatOne, audioMeanFloat);
        else if (bits == 16)
            convertBlock<qint16>(buffer.data(), n, channels, stereoPools, p1, p2, done, audioSample16, audioMean16);
        else
            convertBlock<quint8>(buffer.data(), n, channels, stereoPools, p1, p2, done, audioSample8, audioMean8);
        if (prot && !prot->setProgress(double(done) / numFrames)) {
            msg = QStringLiteral("CANCEL");
            return false;
        }
    }
    pools.handOver(pool1, pool2);
    return true;
}
