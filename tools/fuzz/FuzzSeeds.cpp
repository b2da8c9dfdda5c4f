// Writes the seed inputs of the archive targets with the program's own writers:
//   fuzz_seeds FOLDER   makes FOLDER/<target>/<name> for wpool, spec, carpet,
//                       tonearea, beattab, settings, archive, research, news
//                       and store.
// The audio targets' seeds come from sox, lame and ffmpeg (tools/fuzz.sh).
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>

#include <QSettings>

#include "gui/app/AppConfig.h"
#include "ArchiveCases.h"
#include "kernel/sound/SoundManagConfig.h"
#include "kernel/sound/SoundSettings.h"
#include "SerArchive.h"
#include "wave/BeatTab.h"
#include "wave/CQuantSettings.h"
#include "wave/CToneCarpet.h"
#include "wave/CWavePool.h"
#include "wave/CWaveSpectrum.h"
#include "wave/CWindowFunc.h"
#include "wave/RecogParams.h"
#include "wave/ToneAreaResult.h"
#include "wave/VoiceRecogSettings.h"
#include "wave/WaveSpectrumCalc.h"

namespace {

// Set by main before the first writer runs; the writers build their paths by appending "/" and a
// target name.
QString g_root;

// Replaces a file of the same name. The result of mkpath is not looked at, because a folder that
// could not be made shows up as a failed open; a short write also gives false.
bool writeSeed(const QString &target, const QString &name, const QByteArray &bytes)
{
    QDir().mkpath(g_root + "/" + target);
    QFile f(g_root + "/" + target + "/" + name);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// Runs the callback at once on a storing archive over a memory buffer, so callers may capture
// their locals by reference.
QByteArray stored(const std::function<void(SerArchive &)> &store)
{
    QByteArray bytes;
    QDataStream s(&bytes, QIODevice::WriteOnly);
    // The stream needs the same setup as in loadArchive, or the bytes would not be read back as
    // they were written.
    initArchiveStream(s);
    SerArchive ar(&s, true, true);
    store(ar);
    return bytes;
}

// A 440 Hz tone of amplitude 0.5; 200 samples at rate 8000 hold 200 * 440 / 8000 = 11 full
// periods.
CWavePool sinePool(int samples, int rate)
{
    CWavePool pool(samples);
    pool.setSampleRate(rate);
    // The product is already a double when it is divided by rate. Grouping it as (i / rate) would
    // divide integers and give 0 for each i below rate, which is silence.
    for (int i = 0; i < samples; ++i)
        pool.samples[size_t(i)] = float(0.5 * std::sin(2.0 * M_PI * 440.0 * i / rate));
    return pool;
}

bool wpoolSeeds()
{
    const QString dir = g_root + "/wpool";
    // saveFile gets a complete path and does not pass through writeSeed, so the folder is made
    // here.
    QDir().mkpath(dir);
    return sinePool(200, 8000).saveFile(dir + "/sine.wpool") && CWavePool(0).saveFile(dir + "/empty.wpool");
}

bool specSeeds()
{
    const CWavePool pool = sinePool(1600, 8000);
    QString error;
    // The range runs from sample 0 to 1599, the last index of the pool. A null result ends the
    // function without a seed, and the error text is dropped.
    std::unique_ptr<CWaveSpectrum> spec(Wave_createFFTSpectrumFromPool(
        &pool, nullptr, 1, 0, pool.numSamples() - 1, 256, 40.0, CWindowFunc::Gaussian, 2.0, true, false, 0.0,
        &error, nullptr, 1));
    if (!spec)
        return false;
    return writeSeed("spec", "devs", stored([&](SerArchive &ar) { spec->serialize(ar, true, nullptr); }))
        && writeSeed("spec", "plain", stored([&](SerArchive &ar) { spec->serialize(ar, false, nullptr); }));
}

// Writes one carpet per channel count. The second channel's codes are set only when there are two
// channels.
bool carpetSeeds()
{
    bool ok = true;
    for (int channels : {1, 2}) {
        CToneCarpet carpet;
        carpet.setNumChan(channels);
        carpet.setNumSamples(3);
        for (int i = 0; i < 3; ++i) {
            CToneCarpetEntry e;
            e.amplCode[0] = quint8(200 + i);
            e.onsetCode[0] = quint8(150);
            if (channels == 2) {
                e.amplCode[1] = quint8(190);
                e.onsetCode[1] = quint8(140);
            }
            e.toneStep = qint16(100 + 10 * i);
            // Sample i gets i + 1 copies of the same entry, so the three samples hold 1, 2 and 3
            // entries and the stored lists differ in length.
            carpet.samples()[size_t(i)].entries.assign(size_t(i + 1), e);
        }
        ok = ok && writeSeed("carpet", QString("channels%1").arg(channels),
                             stored([&](SerArchive &ar) { carpet.serialize(ar, nullptr); }));
    }
    return ok;
}

bool toneAreaSeeds()
{
    ToneAreaResult r;
    r.init(60, 64, 440.0, 10);
    const int L = 2;
    r.areaCounts[L] = 3;
    // Three areas need four bounds: 0 to 3, 3 to 6 and 6 to 10. The last bound equals the 10
    // passed to init, and a changed areaCounts value needs a matching list here.
    r.m_areaBounds[L] = {0, 3, 6, 10};
    // Each pitch row gets one element per area before single elements are set. The lines below
    // index rows 0, 1 and 4 and areas up to 2, so numPitches must be at least 5.
    for (int p = 0; p < r.numPitches; ++p) {
        r.toneStates[L][size_t(p)].assign(3, AreaTone());
        r.areaAmpls[L][size_t(p)].assign(3, 0.0f);
    }
    // Each area gets one onset: row 0 in area 0, row 1 in area 1 and row 4 in area 2. The largest
    // amplitude of each of these rows lies in the area of its onset.
    r.toneStates[L][0][0] = {AreaTone::STATE_ONSET, 1};
    r.areaAmpls[L][0] = {2.0f, 1.0f, 0.0f};
    r.toneStates[L][1][1] = {AreaTone::STATE_ONSET, 1};
    r.areaAmpls[L][1] = {0.0f, 1.0f, 0.5f};
    r.toneStates[L][4][2] = {AreaTone::STATE_ONSET, 2};
    r.areaAmpls[L][4] = {0.0f, 0.0f, 3.0f};
    ToneAreaResult empty;
    return writeSeed("tonearea", "small", stored([&](SerArchive &ar) { r.serialize(ar); }))
        && writeSeed("tonearea", "empty", stored([&](SerArchive &ar) { empty.serialize(ar); }));
}

bool beatTabSeeds()
{
    BeatTab tab;
    tab.init(500, 0.01);
    tab.setMusicTime(CMusicTime(3, 4));
    tab.setMarks({BeatTabMark{100, 0}, BeatTabMark{250, 1}});
    // The first numbers ascend, and the other two count as in three-beat time: (0, 2) is followed
    // by (1, 0), and the last number stays below 3.
    tab.setBeats({BeatTabBeat(100, 0, 2), BeatTabBeat(150, 1, 0), BeatTabBeat(200, 1, 1), BeatTabBeat(260, 1, 2)});
    BeatTab empty;
    return writeSeed("beattab", "beats", stored([&](SerArchive &ar) { tab.serialize(ar); }))
        && writeSeed("beattab", "empty", stored([&](SerArchive &ar) { empty.serialize(ar); }));
}

// Three seeds are archives and the fourth is JSON text, which bypasses stored. The chords flag set
// on voice goes into both forms.
bool settingsSeeds()
{
    RecogParams params;
    VoiceRecogSettings voice;
    voice.chords = true;
    CQuantSettings quant;
    QJsonObject values;
    values.insert("recog", voice.writeJson(true));
    values.insert("quant", quant.writeJson());
    return writeSeed("settings", "params", stored([&](SerArchive &ar) { params.serialize(ar); }))
        && writeSeed("settings", "voice", stored([&](SerArchive &ar) { voice.serialize(ar); }))
        && writeSeed("settings", "quant", stored([&](SerArchive &ar) { quant.serialize(ar); }))
        && writeSeed("settings", "template.json", QJsonDocument(values).toJson());
}

bool archiveSeeds()
{
    const auto &cases = fuzz::archiveCases();
    bool ok = true;
    // The leading byte is the case's index, so the table may hold at most 256 entries. The case
    // name becomes the file name and must be unique, or a later seed would replace an earlier one.
    for (size_t i = 0; i < cases.size(); ++i)
        ok = ok && writeSeed("archive", cases[i].name, QByteArray(1, char(i)) + stored(cases[i].ser));
    return ok;
}

} // namespace

// A note file of two notes (bytes as the format lists them) and a MusicNet
// label file: the research target reads every input as both.
bool researchSeeds()
{
    // fromHex skips the spaces, so the grouping does not change the bytes. A plain literal would
    // not do, because its conversion to QByteArray ends at the first zero byte.
    const QByteArray tones = QByteArray::fromHex("01000000 02000000"
                                                 " 01000000 000000000000e03f 000000000000f43f 45000000 50000000 03000000"
                                                 " 01000000 0000000000000000 0000000000000040 15000000 40000000 00000000");
    return writeSeed("research", "two.tones", tones) &&
           writeSeed("research", "labels.csv",
                     "start_time,end_time,instrument,note,start_beat,end_beat,note_value\r\n"
                     "9182,90078,43,53,4.0,1.5,Dotted Quarter\r\n9182,33758,42,65,4.0,0.5,Eighth\r\n");
}

// Feeds of the three kinds the reader knows, with the parts it reads.
bool newsSeeds()
{
    const QByteArray item = "<item><title>Neue Version &amp; mehr</title><link>https://www.example.com/1</link>"
                            "<pubDate>Tue, 03 Nov 2020 10:00:00 GMT</pubDate>"
                            "<description><![CDATA[Mit <i>mehr</i> Noten.]]></description></item>";
    // The same item is inserted twice, so this feed has two entries with an equal link. The Atom
    // feed keeps its link in an attribute, and the RDF feed has its item beside the channel
    // instead of inside it.
    return writeSeed("news", "rss.xml",
                     "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<rss version=\"2.0\"><channel><title>Veltrano</title>"
                     "<language>de-de</language>" + item + item + "</channel></rss>\n")
        && writeSeed("news", "atom.xml",
                     "<?xml version=\"1.0\"?><feed xmlns=\"http://www.w3.org/2005/Atom\" xml:lang=\"de\">"
                     "<entry><title>Eins</title><link href=\"https://a.example/1\"/>"
                     "<updated>2020-11-03T10:00:00Z</updated><summary>Text &lt;b&gt;fett&lt;/b&gt;</summary></entry>"
                     "</feed>")
        && writeSeed("news", "rdf.xml",
                     "<rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\" "
                     "xmlns=\"http://purl.org/rss/1.0/\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\">"
                     "<channel><dc:language>de</dc:language></channel><item><title>Eins</title>"
                     "<dc:date>2020-11-03T10:00:00Z</dc:date></item></rdf:RDF>");
}

// The settings store as the program writes it (every key away from its
// default, so that each is written), and the playback mix's archive.
bool storeSeeds()
{
    const QString path = g_root + "/store/settings.ini";
    QDir().mkpath(g_root + "/store");
    // QSettings merges into an existing file, so keys left from an earlier run would otherwise
    // stay in the seed.
    QFile::remove(path);
    {
        QSettings store(path, QSettings::IniFormat);
        SoundManagConfig c;
        c.waveOutDev = "Ausgang 2";
        c.waveOutBufLatMs = 150;
        c.waveOutIFFTRate = 100;
        c.waveOutPhaseCorrMode = 1;
        c.waveOutPhaseCorrParam = 3;
        c.waveOutLatMs = 250;
        c.midiOutLatMs = 60;
        c.recordBeatsLatMs = 90;
        store.beginGroup("kernel/soundManager");
        c.serialize(store, "config", true);
        store.endGroup();
        AppConfig app;
        app.allowSeveralInstances = false;
        app.useSystemProxy = true;
        store.beginGroup("app");
        app.serialize(store, "config", true);
        store.endGroup();
        // Values are held in memory until a sync. Forcing it here lets status report a failed
        // write, which would otherwise happen only in the destructor.
        store.sync();
        if (store.status() != QSettings::NoError)
            return false;
    }
    SoundSettings mix;
    mix.mixer = 30;
    mix.tempoF = 0.5;
    mix.origVol = 2.0;
    return writeSeed("store", "mix", stored([&](SerArchive &ar) { mix.serialize(ar); }));
}

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: fuzz_seeds FOLDER\n");
        return 2;
    }
    g_root = QString::fromLocal8Bit(argv[1]);
    // The writers do not depend on each other, but the chain stops at the first failure: later
    // targets get no seeds, and files already written stay. The exit code is then 1, against 2 for
    // wrong usage.
    const bool ok = wpoolSeeds() && specSeeds() && carpetSeeds() && toneAreaSeeds() && beatTabSeeds()
        && settingsSeeds() && archiveSeeds() && researchSeeds() && newsSeeds() && storeSeeds();
    if (!ok)
        std::fprintf(stderr, "fuzz_seeds: could not write the seeds under %s\n", argv[1]);
    return ok ? 0 : 1;
}
