/*
 * Dispatches a recording to one of three readers by its name alone, without opening it, and
 * returns that reader's result, pools and message unchanged.
 */
#include "wave/CAudioFileIO.h"

#include "wave/CMediaRead.h"
#include "wave/CMp3FileIO.h"
#include "wave/CWaveFileIO.h"

bool CAudioFileIO::createWavePoolFromAudioFile(const QString &fileName, bool separateChannels,
                                               CWavePool *&pool1, CWavePool *&pool2, QString &msg,
                                               CBackgrWorkProt *prot)
{
    // Only the end of the name counts: "a.mp3.WAV" goes to the WAVE reader.
    auto endsWith = [&fileName](const char *suffix) {
        return fileName.endsWith(QLatin1String(suffix), Qt::CaseInsensitive);
    };
    if (endsWith(".wav"))
        return CWaveFileIO::createWavePoolFromWaveFile(fileName, separateChannels, pool1, pool2, msg, prot);
    if (endsWith(".mp3"))
        return CMp3FileIO::createWavePoolFromMp3File(fileName, separateChannels, pool1, pool2, msg, prot);
    if (endsWith(".wma") || endsWith(".wmv") || endsWith(".asf"))
        return CMediaRead::createWavePoolFromMediaFile(fileName, separateChannels, pool1, pool2, msg, prot);
    // No reader has run here to null the pools, so callers must initialise both pointers
    // beforehand.
    msg = tr("Fehler beim Lesen von Audio-Datei '%1': Nicht unterstütztes Format.").arg(fileName);
    return false;
}
