#pragma once
// Audio input: turns a recording on disk into one or two mono wave pools.
//
// Reader contract, shared by the WAVE, MP3 and Windows Media readers:
// - the message text starts as "Fehler beim Laden der Datei '<name>'" and every
//   failure appends one reason beginning with ": "; on success callers ignore it;
// - on success pool1 holds the first (or only) channel and pool2 the second, which
//   exists only for a stereo file read with separate channels; the caller owns them;
// - on failure every pool made so far is deleted and both pointers are null;
// - a cancel through the progress protocol sets the text to exactly "CANCEL";
// - with no protocol a reader neither reports nor can be cancelled.
// GUI thread or any single worker thread; readers open no window.
#include <QCoreApplication>
#include <QString>
#include <QtGlobal>

#include <memory>

class CBackgrWorkProt;
class CWavePool;

class CAudioFileIO
{
    Q_DECLARE_TR_FUNCTIONS(CAudioFileIO)
public:
    // Chooses the reader by the file name's suffix (case-insensitive): ".wav",
    // ".mp3", ".wma"/".wmv"/".asf". Any other suffix replaces the text with the
    // unsupported-format message and leaves the pool pointers as they were.
    static bool createWavePoolFromAudioFile(const QString &fileName, bool separateChannels,
                                            CWavePool *&pool1, CWavePool *&pool2, QString &msg,
                                            CBackgrWorkProt *prot);
};

// The sample rules of every reader. 8-bit data is unsigned with 128 as zero,
// 16-bit data signed; the mean of a stereo frame read into one pool is taken on
// the integers (8-bit: shifted right, 16-bit: truncated toward zero).
inline float audioSample8(quint8 v) { return float(int(v) - 128) / 128.0f; }
inline float audioMean8(quint8 l, quint8 r) { return float(((int(l) + int(r)) >> 1) - 128) / 128.0f; }
inline float audioSample16(qint16 v) { return float(v) / 32768.0f; }
inline float audioMean16(qint16 l, qint16 r) { return float((int(l) + int(r)) / 2) / 32768.0f; }
inline float audioMeanFloat(float l, float r) { return (l + r) * 0.5f; }

// The pools a reader is filling: deleted unless handed over.
struct AudioPoolPair
{
    std::unique_ptr<CWavePool> first;
    std::unique_ptr<CWavePool> second;

    void handOver(CWavePool *&pool1, CWavePool *&pool2)
    {
        pool1 = first.release();
        pool2 = second.release();
    }
};
