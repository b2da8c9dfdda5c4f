#pragma once
// The WAVE reader: RIFF/WAVE files with integer PCM of 8 or 16 bits or IEEE float
// of 32 bits, mono or stereo. Follows the reader contract of CAudioFileIO.h.
#include <QCoreApplication>
#include <QString>

class CBackgrWorkProt;
class CWavePool;

class CWaveFileIO
{
    Q_DECLARE_TR_FUNCTIONS(CWaveFileIO)
public:
    // True when the pools hold every frame of the "data" chunk. Progress is
    // reported once per block of 50000 frames.
    static bool createWavePoolFromWaveFile(const QString &fileName, bool separateChannels,
                                           CWavePool *&pool1, CWavePool *&pool2, QString &msg,
                                           CBackgrWorkProt *prot);

    // Frames read per block (and per progress report).
    static constexpr int BLOCK_FRAMES = 50000;
};
