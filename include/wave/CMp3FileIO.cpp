/*
 * Decodes an MP3 file chunk by chunk into one or two sample pools. Leading tags are skipped first,
 * then each chunk goes once into the decoder, which is called again without input until it gives
 * out nothing more. The pools are created when the first frame header is parsed, because only then
 * are rate and channel count known. The file's end brings one more pass that drains the decoder.
 * The pools stay in a local pair until everything has succeeded, so an early return leaves the
 * caller with null pointers.
 */
#include "wave/CMp3FileIO.h"

#include <QDebug>
#include <QFile>

#include <climits>
#include <cstring>
#include <vector>

#include "CBackgrWorkProt.h"
#include "wave/CAudioFileIO.h"
#include "wave/CWavePool.h"
#include "wave/QLame.h"

using VltHelper::QLame;

bool skipId3v2Tags(QIODevice &device)
{
    for (;;) {
        // Fewer than 3 bytes left hold no tag: a file of nothing but tags ends
        // here and is then found to hold no data.
        const qint64 start = device.pos();
        // Not a tag: the position goes back to where the three bytes began, as they may already be
        // audio data.
        char id[3];
        if (device.read(id, 3) != 3 || std::memcmp(id, "ID3", 3) != 0)
            return device.seek(start);
        char versionAndFlags[3];
        if (device.read(versionAndFlags, 3) != 3)
            return false;
        unsigned char size[4];
        if (device.read(reinterpret_cast<char *>(size), 4) != 4)
            return false;
        // A syncsafe 28-bit number: the low 7 bits of each byte, most significant first.
        const qint64 tagBytes = (qint64(size[0] & 0x7f) << 21) | (qint64(size[1] & 0x7f) << 14) |
                                (qint64(size[2] & 0x7f) << 7) | qint64(size[3] & 0x7f);
        // The size leaves out the 10 header bytes just read. Size bytes 0, 0, 2, 1 mean 2 * 128 +
        // 1 = 257, so a tag at position 0 is followed by position 267, where the next round looks
        // for another.
        if (!device.seek(device.pos() + tagBytes))
            return false;
    }
}

namespace {

// The decoder of one file; freed on every path.
struct HipDecoder
{
    // Keeps a reference to the function table, which therefore has to outlive the decoder. `fn` is
    // declared before `hip`, so it is bound when hip_decode_init() is called.
    explicit HipDecoder(const QLame::Functions &fn) : fn(fn), hip(fn.hip_decode_init()) {}
    ~HipDecoder() { fn.hip_decode_exit(hip); }
    const QLame::Functions &fn;
    hip_t hip;
};

} // namespace

bool CMp3FileIO::createWavePoolFromMp3File(const QString &fileName, bool separateChannels, CWavePool *&pool1,
                                           CWavePool *&pool2, QString &msg, CBackgrWorkProt *prot)
{
    msg = tr("Fehler beim Laden der Datei '%1'").arg(fileName);
    // Cleared before the first check, so that every failure leaves both pointers null.
    pool1 = nullptr;
    pool2 = nullptr;
    auto fail = [&msg](const QString &reason) {
        msg += reason;
        return false;
    };
    if (!fileName.endsWith(QLatin1String(".mp3"), Qt::CaseInsensitive))
        return fail(tr(": Nicht unterstütztes Format."));

    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly))
        return fail(tr(": Die Datei konnte nicht geöffnet werden."));
    const qint64 fileSize = f.size();
    if (fileSize <= 0)
        return fail(tr(": Ungültige Dateigröße."));
    if (!skipId3v2Tags(f))
        return fail(tr(": Fehler beim Lesen von ID3-Tags."));

    QLame lame;
    if (!lame.open())
        return fail(QStringLiteral(": ") + lame.errorString());
    const QLame::Functions &fn = QLame::fn();
    // LAME takes its settings before lame_init_params(), so the decode-only flag has to come
    // first.
    fn.lame_set_decode_only(lame.handle(), 1);
    if (fn.lame_init_params(lame.handle()) == -1)
        return fail(tr(": Fehler bei Init-Params von LAME."));

    // Declared after `lame` and so destroyed before it, on early returns too.
    HipDecoder decoder(fn);
    std::vector<unsigned char> input(INPUT_BYTES);
    std::vector<short> left(OUTPUT_SAMPLES), right(OUTPUT_SAMPLES);
    mp3data_struct header;
    AudioPoolPair pools;
    bool headerKnown = false;
    bool dataBeforeHeader = false;
    bool stereo = false;

    // The read error is tested at the top of the loop, for this read and for the later ones alike.
    qint64 inputLength = f.read(reinterpret_cast<char *>(input.data()), INPUT_BYTES);
    for (;;) {
        if (inputLength < 0)
            return fail(tr(": Fehler beim Lesen."));
        // At the end of the file the decoder still holds the frames it has not
        // given out yet (it returns a frame only once it has seen the next
        // one): calls without input drain them, so the recording arrives whole.
        const bool atEnd = inputLength == 0;
        // The first round feeds the chunk; the following ones pass length 0, so that the same
        // bytes are not decoded twice.
        for (;;) {
            int k;
            if (!headerKnown) {
                // Cleared before each attempt, so that header_parsed can only come from this call.
                std::memset(&header, 0, sizeof header);
                k = fn.hip_decode1_headers(decoder.hip, input.data(), size_t(inputLength), left.data(),
                                           right.data(), &header);
                // Also set when the decoder merely asks for more input before it has found a
                // header.
                if (k >= 0 && !header.header_parsed)
                    dataBeforeHeader = true;
                if (k >= 0 && header.header_parsed) {
                    if (header.stereo != 1 && header.stereo != 2)
                        return fail(tr(": Ungültige Kanal-Anzahl %1.").arg(header.stereo));
                    if (header.samplerate < 1)
                        return fail(tr(": Ungültige Sample-Rate %1.").arg(header.samplerate));
                    if (header.framesize < 1)
                        return fail(tr(": Ungültige Frame-Größe %1.").arg(header.framesize));
                    stereo = header.stereo == 2;
                    // In that case the pools start with one frame's length and the decoded samples
                    // go behind it: with a framesize of 1152 the first one lands at index 1152.
                    // Otherwise they start empty.
                    const int startSize = dataBeforeHeader ? header.framesize : 0;
                    pools.first.reset(new CWavePool(startSize));
                    pools.first->setSampleRate(header.samplerate);
                    // A second pool exists only for stereo with separate channels; the code below
                    // takes its presence as the sign for that.
                    if (stereo && separateChannels) {
                        pools.second.reset(new CWavePool(startSize));
                        pools.second->setSampleRate(header.samplerate);
                    }
                    qDebug() << "CMp3FileIO::createWavePoolFromMp3File - Start with pool size" << startSize;
                    headerKnown = true;
                }
            } else {
                k = fn.hip_decode1(decoder.hip, input.data(), size_t(inputLength), left.data(), right.data());
            }
            // A damaged last frame ends the recording where the good frames end.
            if (k < 0 && atEnd)
                break;
            if (k < 0)
                return fail(tr(": Fehler beim Dekodieren."));
            // 0 means that the decoder needs more input, so the outer loop reads on or, at the
            // end, finishes.
            if (k == 0)
                break;
            // Samples without a header have no pool to go to and no known rate.
            if (!headerKnown)
                return fail(tr(": Fehler beim Dekodieren - kein Header."));
            const int at = pools.first->numSamples();
            // k may not exceed what `left` and `right` hold. The second test is written as a
            // subtraction because at + k could itself overflow an int.
            if (k > OUTPUT_SAMPLES || at > INT_MAX - k)
                return fail(tr(": Fehler beim Dekodieren."));
            // Both pools grow together, so `at` is the write position for either. The data
            // pointers are fetched after this, since growing may move the samples.
            pools.first->setNumSamples(at + k);
            if (pools.second)
                pools.second->setNumSamples(at + k);
            float *out1 = pools.first->samples.data() + at;
            if (!stereo) {
                for (int i = 0; i < k; ++i)
                    out1[i] = audioSample16(left[size_t(i)]);
            } else if (pools.second) {
                float *out2 = pools.second->samples.data() + at;
                for (int i = 0; i < k; ++i) {
                    out1[i] = audioSample16(left[size_t(i)]);
                    out2[i] = audioSample16(right[size_t(i)]);
                }
            } else {
                // Stereo without separate channels is mixed to one pool by the mean of left and
                // right.
                for (int i = 0; i < k; ++i)
                    out1[i] = audioMean16(left[size_t(i)], right[size_t(i)]);
            }
            // Drain the frames still buffered in the decoder.
            inputLength = 0;
        }
        if (atEnd) {
            // The first pool is still null if no header was ever found.
            if (pools.first && pools.first->numSamples() > 0)
                break;
            return fail(tr(": Keine Daten enthalten."));
        }
        // The position counts skipped tags as well, so a file with a large tag starts well above
        // 0. fileSize was checked to be positive.
        if (prot && !prot->setProgress(double(f.pos()) / double(fileSize))) {
            msg = QStringLiteral("CANCEL");
            return false;
        }
        // A result of 0 does not end the loop yet: it starts the draining pass.
        inputLength = f.read(reinterpret_cast<char *>(input.data()), INPUT_BYTES);
    }
    // The only place where the caller's pointers receive the pools.
    pools.handOver(pool1, pool2);
    return true;
}
