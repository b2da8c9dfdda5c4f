#pragma once
// The MP3 reader: decodes through the LAME library (VltHelper::QLame), which is
// loaded from the search folders that the sound manager sets. Follows the reader
// contract of CAudioFileIO.h.
#include <QCoreApplication>
#include <QString>

class CBackgrWorkProt;
class CWavePool;
class QIODevice;

class CMp3FileIO
{
    Q_DECLARE_TR_FUNCTIONS(CMp3FileIO)
public:
    // Progress (file position over file size) is reported whenever the decoder
    // asks for more input.
    static bool createWavePoolFromMp3File(const QString &fileName, bool separateChannels, CWavePool *&pool1,
                                          CWavePool *&pool2, QString &msg, CBackgrWorkProt *prot);

    static constexpr int INPUT_BYTES = 8192;
    static constexpr int OUTPUT_SAMPLES = 8192;
};

// Positions an open device after any ID3v2 tags at its start (several in a row;
// a tag footer is not counted). False when a tag's header cannot be read whole.
bool skipId3v2Tags(QIODevice &device);
