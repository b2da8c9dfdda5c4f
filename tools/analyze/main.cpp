// marisco-analyze: runs the analysis road on one recording without the GUI and
// prints what it found, with the time each step took.
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTextStream>
#include <QThreadPool>

#include <sys/resource.h>

#include <memory>

#include "wave/CAudioFileIO.h"
#include "SerArchive.h"
#include "wave/CToneCarpet.h"
#include "wave/CWavePool.h"
#include "wave/CWaveSpectrum.h"
#include "wave/KeyRecog.h"
#include "wave/ToneRecog.h"
#include "wave/WaveSpectrumCalc.h"
#include "wave/QLame.h"

namespace {

double peakRssMiB()
{
    struct rusage ru = {};
    getrusage(RUSAGE_SELF, &ru);
    return double(ru.ru_maxrss) / 1024.0; // Linux reports KiB
}

// Stage timings in the order they ran.
struct Stages
{
    QElapsedTimer total;
    QElapsedTimer stage;
    QJsonObject seconds;
    QStringList order;

    void start() { stage.start(); }
    void done(const QString &name)
    {
        seconds[name] = double(stage.nsecsElapsed()) / 1e9;
        order << name;
    }
};

// The research dump of a spectrum, with deviations.
bool writeSpec(CWaveSpectrum &spectrum, const QString &fileName, QString *error)
{
    QFile f(fileName);
    if (!f.open(QIODevice::WriteOnly)) {
        *error = "marisco-analyze: cannot write " + fileName;
        return false;
    }
    QDataStream stream(&f);
    initArchiveStream(stream);
    SerArchive ar(&stream, true, true);
    spectrum.serialize(ar, true, nullptr);
    if (stream.status() != QDataStream::Ok || !f.flush()) {
        *error = "marisco-analyze: cannot write " + fileName;
        return false;
    }
    return true;
}

// The research dump of the tone carpet.
bool writeCarpet(CToneCarpet &carpet, const QString &fileName, QString *error)
{
    QFile f(fileName);
    if (!f.open(QIODevice::WriteOnly)) {
        *error = "marisco-analyze: cannot write " + fileName;
        return false;
    }
    QDataStream stream(&f);
    initArchiveStream(stream);
    SerArchive ar(&stream, true, true);
    carpet.serialize(ar, nullptr);
    if (stream.status() != QDataStream::Ok || !f.flush()) {
        *error = "marisco-analyze: cannot write " + fileName;
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName("marisco-analyze");
    QCommandLineParser parser;
    parser.setApplicationDescription("Analyses a recording (WAVE, MP3, Windows Media) without the GUI.");
    parser.addHelpOption();
    parser.addPositionalArgument("RECORDING", "The recording to analyse (.wav, .mp3, .wma, .wmv, .asf).");
    const QCommandLineOption threadsOpt("threads", "Size of the global thread pool.", "N");
    const QCommandLineOption wpoolOpt("wpool", "Write the first channel as a .wpool file.", "FILE");
    const QCommandLineOption jsonOpt("json", "Print one JSON object on stdout.");
    const QCommandLineOption specOpt("spec", "Write the spectrum as a .spec dump (with deviations).", "FILE");
    const QCommandLineOption carpetOpt("carpet", "Write the tone carpet as a .carpet dump.", "FILE");
    parser.addOption(threadsOpt);
    parser.addOption(wpoolOpt);
    parser.addOption(specOpt);
    parser.addOption(carpetOpt);
    parser.addOption(jsonOpt);
    parser.process(app);

    QTextStream out(stdout);
    QTextStream err(stderr);
    if (parser.positionalArguments().size() != 1) {
        err << "marisco-analyze: name one recording\n";
        return 2;
    }
    if (parser.isSet(threadsOpt)) {
        bool ok = false;
        const int n = parser.value(threadsOpt).toInt(&ok);
        if (!ok || n < 1) {
            err << "marisco-analyze: --threads needs a count of at least 1\n";
            return 2;
        }
        QThreadPool::globalInstance()->setMaxThreadCount(n);
    }
    const QString path = parser.positionalArguments().first();
    // The folders that the sound manager hands to LAME when the program starts.
    VltHelper::QLame::setSearchFolders({QCoreApplication::applicationDirPath(),
                                        VltHelper::QLame::developmentFolder()});

    Stages st;
    st.total.start();

    // Load: separate channels, as the recognition document reads a recording.
    st.start();
    CWavePool *raw1 = nullptr, *raw2 = nullptr;
    QString msg;
    const bool loaded = CAudioFileIO::createWavePoolFromAudioFile(path, true, raw1, raw2, msg, nullptr);
    std::unique_ptr<CWavePool> pool1(raw1), pool2(raw2);
    if (!loaded) {
        err << msg << "\n";
        return 2;
    }
    st.done("load");

    if (parser.isSet(wpoolOpt)) {
        st.start();
        QString error;
        if (!pool1->saveFile(parser.value(wpoolOpt), &error)) {
            err << error << "\n";
            return 2;
        }
        st.done("wpool");
    }

    // Spectrum: the document's defaults (0.1 s window, 100 samples per second,
    // 10 kHz, Gaussian window 2.0, deviations and regrouping), both channels
    // averaged.
    st.start();
    QString specError;
    std::unique_ptr<CWaveSpectrum> spectrum(
        Wave_createDocumentSpectrum(pool1.get(), pool2.get(), &specError, nullptr));
    if (!spectrum) {
        err << specError << "\n";
        return 2;
    }
    st.done("spectrum");
    if (parser.isSet(specOpt)) {
        st.start();
        QString error;
        if (!writeSpec(*spectrum, parser.value(specOpt), &error)) {
            err << error << "\n";
            return 2;
        }
        st.done("spec");
    }

    // Tone carpet over the document's pitch range at 440 Hz, then the standard
    // pitch from it (440 Hz kept when nothing can be estimated), then the
    // recogniser bound again at the pitch found.
    st.start();
    CToneCarpet carpet;
    carpet.setNumSamples(spectrum->numSamples());
    ToneRecog recog;
    recog.init(spectrum.get(), nullptr, &carpet, 21, 108, 440.0);
    recog.calcCarpet(0, carpet.numSamples() - 1, nullptr);
    st.done("carpet");
    qint64 carpetEntries = 0;
    for (const CToneCarpetSample &s : carpet.samples())
        carpetEntries += qint64(s.entries.size());
    if (parser.isSet(carpetOpt)) {
        st.start();
        QString error;
        if (!writeCarpet(carpet, parser.value(carpetOpt), &error)) {
            err << error << "\n";
            return 2;
        }
        st.done("carpetFile");
    }
    st.start();
    double stdPitchHz = 440.0;
    double stdPitchDev = 0.0;
    if (recog.calcStdPitchFrq(-1, 0, carpet.numSamples() - 1, stdPitchHz, stdPitchDev, nullptr) != 0)
        stdPitchHz = 440.0;
    recog.init(spectrum.get(), nullptr, &carpet, 21, 108, stdPitchHz);
    st.done("stdPitch");
    st.start();
    std::vector<KeyRecogKey> keys;
    std::vector<double> keyScores;
    // Without a key the default key (no accidentals, major) stands.
    if (recog.calcKey(-1, 0, carpet.numSamples() - 1, 3, keys, keyScores, nullptr) != 0) {
        keys.clear();
        keyScores.clear();
    }
    const CMusicKey key = keys.empty() ? CMusicKey() : keys.front().toMusicKey();
    st.done("key");
    auto keyName = [](const CMusicKey &k) {
        return CMusicKey::getKeyToneName(k.fifths, k.minor) + "-" + CMusicKey::getKeyModeName(k.minor);
    };

    st.seconds["total"] = double(st.total.nsecsElapsed()) / 1e9;
    const int channels = pool2 ? 2 : 1;
    if (parser.isSet(jsonOpt)) {
        QJsonObject o;
        o["file"] = path;
        o["channels"] = channels;
        o["sampleRate"] = pool1->sampleRate;
        o["samples"] = pool1->numSamples();
        o["durationSec"] = pool1->numSamples() * pool1->sampleTime();
        QJsonObject spec;
        spec["samples"] = spectrum->numSamples();
        spec["bins"] = spectrum->numFrqs();
        spec["binHz"] = spectrum->frq(1);
        spec["waveRate"] = spectrum->waveRate();
        o["spectrum"] = spec;
        QJsonObject carp;
        carp["samples"] = carpet.numSamples();
        carp["entries"] = double(carpetEntries);
        o["carpet"] = carp;
        o["stdPitchHz"] = stdPitchHz;
        QJsonObject keyObj;
        keyObj["fifths"] = key.fifths;
        keyObj["minor"] = key.minor;
        keyObj["name"] = keyName(key);
        o["key"] = keyObj;
        QJsonArray candidates;
        for (size_t i = 0; i < keys.size(); ++i) {
            const CMusicKey k = keys[i].toMusicKey();
            QJsonObject c;
            c["fifths"] = k.fifths;
            c["minor"] = k.minor;
            c["name"] = keyName(k);
            c["score"] = keyScores[i];
            candidates.append(c);
        }
        o["keyCandidates"] = candidates;
        o["seconds"] = st.seconds;
        o["peakRssMiB"] = peakRssMiB();
        out << QJsonDocument(o).toJson(QJsonDocument::Compact) << "\n";
        return 0;
    }
    out << "recording:   " << path << "\n";
    out << "channels:    " << channels << "\n";
    out << "sample rate: " << pool1->sampleRate << " Hz\n";
    out << "samples:     " << pool1->numSamples() << " per channel ("
        << QString::number(pool1->numSamples() * pool1->sampleTime(), 'f', 3) << " s)\n";
    out << "spectrum:    " << spectrum->numSamples() << " samples of " << spectrum->numFrqs() << " bins ("
        << QString::number(spectrum->frq(1), 'f', 4) << " Hz) at a wave rate of " << spectrum->waveRate() << " Hz\n";
    out << "carpet:      " << carpet.numSamples() << " samples, " << carpetEntries << " entries\n";
    out << "std pitch:   " << QString::number(stdPitchHz, 'f', 2) << " Hz\n";
    out << "key:         " << keyName(key);
    for (size_t i = 1; i < keys.size(); ++i)
        out << (i == 1 ? " (then " : ", ") << keyName(keys[i].toMusicKey()) << " "
            << QString::number(keyScores[i], 'f', 3) << (i + 1 == keys.size() ? ")" : "");
    out << "\n";
    for (const QString &name : st.order)
        out << "time " << name << ": " << QString::number(st.seconds[name].toDouble(), 'f', 3) << " s\n";
    out << "time total: " << QString::number(st.seconds["total"].toDouble(), 'f', 3) << " s\n";
    out << "peak memory: " << QString::number(peakRssMiB(), 'f', 1) << " MiB\n";
    return 0;
}
