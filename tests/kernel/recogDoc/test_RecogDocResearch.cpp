// Research data sets as recognition documents: a sox recording's spectrum and
// carpet written by marisco-analyze, settings and note files written by hand,
// a fake MusicNet tree; the notes placed on frames or dropped, the document
// manager adding the set beside the open ones, and every damaged or missing
// file refused with its message before the document changes.
#include "kernel/recogDoc/RecogDoc.h"

#include <QFileInfo>
#include <QSignalSpy>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

#include "AppStatics.h"
#include "ResearchSets.h"
#include "kernel/DocManager.h"
#include "kernel/recogDoc/MusicNet.h"
#include "kernel/recogDoc/RecogEditor.h"
#include "wave/CToneCarpet.h"
#include "wave/CWaveSpectrum.h"

using namespace testing::marisco;

namespace {

// Expected for a direct save as well as for one through the document manager, which has to pass
// the text on unchanged.
const char *const SAVE_REFUSAL = "Es liegt eine spezielle (alte) Datei vor, die nicht gespeichert werden kann.";
// Filled with the two-argument arg(), which replaces both places in one pass, so a percent sign in
// the path cannot be taken for a place. An empty second argument leaves just the beginning of a
// message, for startsWith().
const QString READ_FAIL = "RecogDoc::loadForschungDoc - Error reading file '%1': %2";

// The dumps of one recording, made once per test process.
const ResearchDumps &dumps()
{
    // The function-local static runs the analysis at the first call and keeps it for later tests.
    // A failure is stored in the result's error, which placeSet checks.
    static const ResearchDumps d = makeResearchDumps(makeTempDir("research-dumps"));
    return d;
}

// ---- hand-written dumps for the sets that must be refused

// A spectrum of two silent bins at 0 and 10 Hz with the frame rate.
QByteArray specBytes(qint32 frames, double frameRate)
{
    // The head takes 40 bytes, each frame 20 and the end 28, so four frames make 148 bytes. The
    // truncated set keeps 90 of them: the head, two whole frames and 10 bytes of the third.
    QByteArray b;
    appendInt32(b, frames);
    appendInt32(b, 2);
    appendDouble(b, frameRate);
    appendDouble(b, 0.0);
    appendDouble(b, 10.0);
    appendInt32(b, 1);
    appendInt32(b, 1);
    for (int i = 0; i < frames; ++i) {
        appendInt32(b, 2);
        b.append(8, '\0'); // two bins: amplitude, phase, deviation
        // With a frame rate of 0 this writes NaN for the first frame and infinity for the others.
        // The set for that case expects the complaint about the format.
        appendDouble(b, i / frameRate);
    }
    appendInt32(b, 22050); // wave rate
    appendInt32(b, 1);     // FFT
    appendInt32(b, 1);     // window kind
    appendDouble(b, 2.0);  // window parameter
    appendDouble(b, 0.0);  // phase time offset
    return b;
}

// A carpet of empty samples.
QByteArray carpetBytes(qint32 channels, qint32 samples)
{
    // Eight bytes of head and one zero count per sample: four samples give 24 bytes. Cut to 15,
    // the file ends inside the second sample. The channel count is written as given, so that
    // unusable ones can be made.
    QByteArray b;
    appendInt32(b, channels);
    appendInt32(b, samples);
    for (int i = 0; i < samples; ++i)
        appendInt32(b, 0);
    return b;
}

// Each test gets its own empty module folder and MusicNet root, so a set placed by one test cannot
// be found by another. The data folder itself is not created here; a test that writes its files
// directly has to do that.
class RecogDocResearch : public ::testing::Test
{
protected:
    void SetUp() override
    {
        moduleDir = makeTempDir("research-module");
        // Module folder and research root are process-wide settings, not members of a document, so
        // they must be set before the first load of a test.
        AppStatics::setModuleDir(moduleDir);
        dataDir = moduleDir + "/_project/Forschung/data";
        netRoot = makeTempDir("research-musicnet");
        MusicNet::setResearchRoot(netRoot);
    }
    // Takes the research root away again, so that later tests in the process do not look into this
    // test's folder.
    void TearDown() override { MusicNet::setResearchRoot(QString()); }

    // The recording's dumps as a set in the module folder.
    void placeSet(const QString &id, const QString &dir = QString())
    {
        // A fatal assertion in a helper leaves only the helper. The test goes on and fails again
        // at its own assertion on the load.
        ASSERT_TRUE(dumps().error.isEmpty()) << dumps().error.toStdString();
        ASSERT_TRUE(placeDumps(dumps(), dir.isEmpty() ? dataDir : dir, id));
    }
    double frameSec() const { return dumps().frameSec; }
    int frames() const { return dumps().frames; }

    QString moduleDir, dataDir, netRoot;
};

// The state of a document no loader has filled.
void expectUntouched(const RecogDoc &doc)
{
    // The defaults differ from the hand-written sets on purpose: those have one channel and four
    // frames where an unfilled document has two and ten. A loader that had stored part of a set
    // before failing would show here.
    EXPECT_EQ(doc.numChannels(), 2);
    EXPECT_EQ(doc.frameCount(), 10);
    EXPECT_EQ(doc.stdPitchFrq(), 440.0);
    EXPECT_EQ(doc.numVoices(), 1);
    EXPECT_EQ(doc.toneCarpet().numSamples(), 10);
    EXPECT_EQ(doc.spectrum(0)->numSamples(), 10);
}

TEST_F(RecogDocResearch, PlainNameFillsTheDocumentFromTheSet)
{
    placeSet("piano-7");
    ASSERT_TRUE(writeFileBytes(dataDir + "/piano-7.ini", "[info]\nstdPitchFrq=442.5\n"));
    // Note times are written as multiples of the real frame time, so the expected frames are whole
    // numbers whatever the analysis chose.
    const double f = frameSec();
    // Instruments 40 and 3: voice 0 holds instrument 3, voice 1 instrument 40.
    ASSERT_TRUE(writeFileBytes(dataDir + "/piano-7.tones",
                               noteFileBytes({{2 * f, 10 * f, 57, 90, 40},
                                              {0.0, 5 * f, 60, 70, 3},
                                              {20 * f, 30 * f, 64, 100, 3}})));
    RecogDoc doc;
    QString err;
    ASSERT_TRUE(doc.loadForschungDoc("piano-7", err)) << err.toStdString();

    // A research set has no recording behind it: it is not accepted and has no audio file name.
    // Such a document also refuses to be saved.
    EXPECT_FALSE(doc.contentInfo().accepted);
    EXPECT_TRUE(doc.contentInfo().audio.fileName.isEmpty());
    EXPECT_EQ(doc.numChannels(), 1);
    EXPECT_EQ(doc.frameCount(), frames());
    EXPECT_EQ(doc.spectrum(0)->numSamples(), frames());
    EXPECT_EQ(doc.spectrum(0)->specSampleTime(), f);
    EXPECT_GT(doc.spectrum(0)->numFrqs(), 2);
    EXPECT_EQ(doc.toneCarpet().numChan(), 1);
    EXPECT_EQ(doc.toneCarpet().numSamples(), frames());
    // The duration is a product, so it is compared within a few units in the last place, while
    // values taken straight from the files are compared exactly.
    EXPECT_DOUBLE_EQ(doc.duration(), f * frames());
    EXPECT_EQ(doc.lowestPitch(), 21);
    EXPECT_EQ(doc.highestPitch(), 108);
    EXPECT_EQ(doc.numKeys(), 88);
    EXPECT_EQ(doc.stdPitchFrq(), 442.5);
    // One tick per frame, at the frame's length, even though no beats were recognised.
    EXPECT_EQ(doc.beatTab().tickCount(), frames());
    EXPECT_EQ(doc.beatTab().tickLength(), f);
    EXPECT_TRUE(doc.beatTab().beats().isEmpty()) << "no beat recognition";
    EXPECT_TRUE(doc.exportSettings() == RecogExportSettings());
    EXPECT_EQ(doc.playCursor(), 0.0);
    EXPECT_EQ(doc.playStart(), 0.0);
    EXPECT_FALSE(doc.isResearchPathsValid());
    EXPECT_FALSE(doc.editor()->isFinishing()) << "no finishing run";

    // Voices follow the instrument numbers in ascending order, not the order in the file, where
    // instrument 40 comes first.
    ASSERT_EQ(doc.voiceTable().numVoices(), 2);
    EXPECT_EQ(doc.voiceTable().numStaves(), 2);
    ASSERT_EQ(doc.toneTable().voiceCount(), 2);
    EXPECT_EQ(doc.quantVoices().voiceCount(), 2);
    struct Expected
    {
        int voice, pitch, velocity, startFrame, endFrame;
    };
    // Grouped by voice, and within a voice in the order of the note file.
    const Expected expected[] = {{0, 60, 70, 0, 5}, {0, 64, 100, 20, 30}, {1, 57, 90, 2, 10}};
    // Counts the tones already checked in each voice and so picks the next one. At the end it must
    // read two and one, which proves that there are no extra tones.
    std::vector<size_t> seen(2, 0);
    for (const Expected &e : expected) {
        const auto &tones = doc.toneTable().tones(e.voice);
        ASSERT_LT(seen[e.voice], tones.size());
        const RecogTone &t = tones[seen[e.voice]++];
        EXPECT_EQ(t.pitch, e.pitch);
        EXPECT_EQ(t.velocity, e.velocity);
        EXPECT_EQ(t.flag, 1);
        EXPECT_EQ(t.startFrame, e.startFrame);
        EXPECT_EQ(t.endFrame, e.endFrame);
    }
    EXPECT_EQ(seen, (std::vector<size_t>{2, 1}));
    // The list holds indexes into the voice's tones. It has to be built after the tones are
    // placed, otherwise it would be empty or out of date.
    EXPECT_EQ(doc.toneTable().byFrame(0), (std::vector<int>{0, 1})) << "re-indexed";
    EXPECT_EQ(doc.toneTable().byFrame(1), (std::vector<int>{0}));

    // The tone areas of the stored carpet at the set's standard pitch.
    const ToneAreaResult &areas = doc.toneAreas();
    EXPECT_EQ(areas.numSamples, frames());
    EXPECT_EQ(areas.m_stdPitchFrq, 442.5);
    int areaCount = 0;
    // A note need not give areas on each level, so only the sum over the levels is required to be
    // above zero.
    for (int l = 0; l < TONE_AREA_LEVELS; ++l)
        areaCount += areas.areaCount(l);
    EXPECT_GT(areaCount, 0) << "the plucked note has tone areas";
}

// Every note one row; all go into one note file of instrument 5 (voice 1),
// beside instrument 2 (voice 0) and instrument 9 whose only note is dropped
// (voice 2, empty).
TEST_F(RecogDocResearch, NotesBecomeTonesOnFramesOrAreDropped)
{
    placeSet("edges");
    // The frame count of the real recording sets the upper limit, so the rows near the end are
    // written relative to it.
    const double F = frames();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Row
    {
        const char *name;
        double startFrames, endFrames; // times in frames, scaled by the frame time
        int pitch;
        // The end is exclusive: it may equal the frame count, while a start must lie below it.
        int startFrame, endFrame; // -1: dropped
    };
    // Times are rounded to the nearest frame: -0.4 becomes 0 and is kept, -0.6 becomes -1 and is
    // dropped. An end after the recording is cut to the frame count, and an end at or before the
    // start becomes start + 1. So 9 to 4 gives 9 to 10. A finite end of 1e300 is cut as well, but
    // an infinite or NaN time drops the note.
    const Row rows[] = {
        {"inside", 3, 8, 60, 3, 8},
        {"lowest pitch", 1, 2, 21, 1, 2},
        {"highest pitch", 1, 2, 108, 1, 2},
        {"pitch below the range", 1, 2, 20, -1, -1},
        {"pitch above the range", 1, 2, 109, -1, -1},
        {"start rounds up to frame 0", -0.4, 2, 60, 0, 2},
        {"start rounds to frame -1", -0.6, 2, 60, -1, -1},
        {"times round to the nearest frame", 3.6, 6.4, 60, 4, 6},
        {"starts at the end", F, F + 5, 60, -1, -1},
        {"starts in the last frame, ends after the end", F - 1, F + 50, 60, int(F) - 1, int(F)},
        {"ends far after the end", 2, F + 1000, 60, 2, int(F)},
        {"zero length lasts one frame", 5, 5, 60, 5, 6},
        {"end before start lasts one frame", 9, 4, 60, 9, 10},
        {"zero length in the last frame", F - 1, F - 1, 60, int(F) - 1, int(F)},
        {"start not a number", nan, 4, 60, -1, -1},
        {"end not a number", 1, nan, 60, -1, -1},
        {"end infinite", 1, inf, 60, -1, -1},
        {"start infinitely early", -inf, 4, 60, -1, -1},
        {"start beyond any frame number", 1e300, 1e301, 60, -1, -1},
        {"start far before any frame number", -1e300, 4, 60, -1, -1},
        {"end beyond any frame number", 1, 1e300, 60, 1, int(F)},
    };
    const double f = frameSec();
    // Instrument 9 has only notes outside the piano.
    std::vector<ResearchNote> notes{{f, 2 * f, 10, 55, 9}};
    for (const Row &r : rows)
        notes.push_back({r.startFrames * f, r.endFrames * f, r.pitch, 64, 5});
    notes.push_back({0.0, f, 109, 70, 9});
    notes.push_back({4 * f, 6 * f, 50, 30, 2});
    ASSERT_TRUE(writeFileBytes(dataDir + "/edges.tones", noteFileBytes(notes)));

    RecogDoc doc;
    QString err;
    ASSERT_TRUE(doc.loadForschungDoc("edges", err)) << err.toStdString();
    // Instruments 2, 5 and 9 become voices 0, 1 and 2. Voices are counted from all notes,
    // including the dropped ones.
    ASSERT_EQ(doc.numVoices(), 3);
    ASSERT_EQ(doc.toneTable().voiceCount(), 3);
    ASSERT_EQ(doc.toneTable().tones(0).size(), 1u);
    EXPECT_EQ(doc.toneTable().tones(0)[0].pitch, 50);
    EXPECT_EQ(doc.toneTable().tones(0)[0].velocity, 30);
    EXPECT_TRUE(doc.toneTable().tones(2).empty()) << "an instrument of dropped notes keeps its voice";
    const std::vector<RecogTone> &kept = doc.toneTable().tones(1);
    // Moves on only for rows that are kept. The starts in the table are not ascending, so matching
    // by position also shows that the tones keep the order of the file.
    size_t k = 0;
    for (const Row &r : rows) {
        // Adds the row's name to each failure in the loop, including the fatal one about too few
        // tones.
        SCOPED_TRACE(r.name);
        if (r.startFrame < 0)
            continue;
        // Guards the access below, since a note dropped by mistake leaves fewer tones than kept
        // rows.
        ASSERT_LT(k, kept.size());
        EXPECT_EQ(kept[k].pitch, r.pitch);
        EXPECT_EQ(kept[k].startFrame, r.startFrame);
        EXPECT_EQ(kept[k].endFrame, r.endFrame);
        EXPECT_EQ(kept[k].velocity, 64);
        ++k;
    }
    // Catches the opposite mistake, surplus tones at the end, which the loop does not look at.
    EXPECT_EQ(k, kept.size()) << "no dropped note became a tone";
}

TEST_F(RecogDocResearch, SetWithoutNotesHasOneVoiceWithoutTones)
{
    placeSet("plain");
    RecogDoc doc;
    QString err;
    ASSERT_TRUE(doc.loadForschungDoc("plain", err)) << err.toStdString();
    EXPECT_EQ(doc.stdPitchFrq(), 440.0) << "no settings file";
    EXPECT_EQ(doc.frameCount(), frames());
    // A missing note file and an empty one mean different things: the first gives one empty voice,
    // the second none at all.
    ASSERT_EQ(doc.numVoices(), 1);
    ASSERT_EQ(doc.toneTable().voiceCount(), 1);
    EXPECT_TRUE(doc.toneTable().tones(0).empty());
    EXPECT_EQ(doc.toneAreas().numSamples, frames());
    EXPECT_EQ(doc.toneAreas().m_stdPitchFrq, 440.0);

    // An empty note file gives a document without voices.
    ASSERT_TRUE(writeFileBytes(dataDir + "/plain.tones", noteFileBytes({})));
    RecogDoc empty;
    ASSERT_TRUE(empty.loadForschungDoc("plain", err)) << err.toStdString();
    // A document without voices is a valid result, and code that takes voice 0 for granted would
    // fail on it.
    EXPECT_EQ(empty.numVoices(), 0);
    EXPECT_EQ(empty.toneTable().voiceCount(), 0);
    EXPECT_EQ(empty.quantVoices().voiceCount(), 0);
    EXPECT_EQ(empty.frameCount(), frames());
}

TEST_F(RecogDocResearch, MusicNetNameReadsTheLabelsOfItsId)
{
    // The recording in two sub-folders: the first in order is the data folder
    // (a damaged spectrum in the later one shows which is read); the labels
    // only in the last one.
    placeSet("2303", netRoot + "/train_labels");
    // The recording's file is what marks a folder as holding this id; its content does not matter
    // for the load.
    ASSERT_TRUE(writeFileBytes(netRoot + "/train_labels/2303.wav", "RIFF"));
    ASSERT_TRUE(writeFileBytes(netRoot + "/test_data/2303.wav", "RIFF"));
    ASSERT_TRUE(writeFileBytes(netRoot + "/test_data/2303.spec", "damaged"));
    ASSERT_TRUE(writeFileBytes(netRoot + "/train_labels/2303.ini", "[info]\nstdPitchFrq=438\n"));
    // Times are sample numbers at 44100 per second and instruments count from 1. The first row
    // runs from 4410 / 44100 = 0.1 s to 0.3 s, and its instrument 41 becomes 40.
    ASSERT_TRUE(writeFileBytes(netRoot + "/test_labels/2303.csv",
                               "start_time,end_time,instrument,note,start_beat\r\n"
                               "4410,13230,41,69,0\r\n"
                               "0,8820,1,57,0\r\n"
                               "8820,17640,1,120,0\r\n"));
    QString id, dir, err;
    // The lookup works without a document: it takes off the prefix and returns the id and the data
    // folder separately.
    ASSERT_TRUE(RecogDoc::forschungDataDir("MusicNet_2303", id, dir, err)) << err.toStdString();
    EXPECT_EQ(id, "2303");
    EXPECT_EQ(dir, netRoot + "/train_labels");

    // The same rounding the loader is expected to use, half a frame upwards. The labels are in
    // seconds here and need not fall on whole frames.
    auto frameOf = [&](double sec) { return int(std::floor(sec / frameSec() + 0.5)); };
    {
        // The block ends this document before the folder gets a note file; the next load uses a
        // fresh one.
        RecogDoc doc;
        ASSERT_TRUE(doc.loadForschungDoc("MusicNet_2303", err)) << err.toStdString();
        EXPECT_EQ(doc.stdPitchFrq(), 438.0);
        ASSERT_EQ(doc.numVoices(), 2) << "instruments 0 and 40";
        // The 120 is dropped without an error, unlike an instrument outside its range, which makes
        // the whole set fail.
        ASSERT_EQ(doc.toneTable().tones(0).size(), 1u) << "pitch 120 is outside the piano";
        ASSERT_EQ(doc.toneTable().tones(1).size(), 1u);
        const RecogTone &low = doc.toneTable().tones(0)[0];
        EXPECT_EQ(low.pitch, 57);
        // The labels have no loudness column, so their notes get the fixed velocity 80.
        EXPECT_EQ(low.velocity, 80);
        EXPECT_EQ(low.startFrame, 0);
        EXPECT_EQ(low.endFrame, frameOf(0.2));
        const RecogTone &high = doc.toneTable().tones(1)[0];
        EXPECT_EQ(high.pitch, 69);
        EXPECT_EQ(high.startFrame, frameOf(0.1));
        EXPECT_EQ(high.endFrame, frameOf(0.3));
    }
    // A note file in the data folder stands before the labels.
    ASSERT_TRUE(writeFileBytes(netRoot + "/train_labels/2303.tones",
                               noteFileBytes({{0.0, 0.1, 60, 99, 7}, {0.0, 0.1, 62, 99, 8}, {0.0, 0.1, 64, 99, 9}})));
    RecogDoc doc;
    ASSERT_TRUE(doc.loadForschungDoc("MusicNet_2303", err)) << err.toStdString();
    EXPECT_EQ(doc.numVoices(), 3);
    EXPECT_EQ(doc.toneTable().tones(2)[0].velocity, 99);

    // The prefix is case-sensitive: another spelling is a plain name.
    RecogDoc plain;
    // Taken as a plain name it is looked for in the module's data folder, where nothing lies, and
    // the message names that path. Only the beginning is compared; the system's reason follows.
    EXPECT_FALSE(plain.loadForschungDoc("musicnet_2303", err));
    EXPECT_TRUE(err.startsWith(READ_FAIL.arg(dataDir + "/musicnet_2303.spec", ""))) << err.toStdString();
}

TEST_F(RecogDocResearch, SavingIsRefusedAndWritesNothing)
{
    placeSet("nosave");
    // A separate empty folder, so that a file found there could only come from the refused save.
    const QString project = makeTempDir("research-save") + "/nosave.vltmr";
    RecogDoc doc;
    QString err;
    ASSERT_TRUE(doc.loadForschungDoc("nosave", err)) << err.toStdString();
    EXPECT_FALSE(doc.save(project, err));
    EXPECT_EQ(err, SAVE_REFUSAL);
    EXPECT_FALSE(QFileInfo::exists(project));

    DocManager manager;
    // The same refusal through the manager: saveDoc returns false and the text is in lastError.
    // The document keeps its set name and stays unnamed, so the attempt did not tie it to the
    // path.
    AbstractDoc *opened = manager.openResearchDoc("nosave");
    ASSERT_NE(opened, nullptr) << manager.lastError().toStdString();
    EXPECT_FALSE(manager.saveDoc(opened, project));
    EXPECT_EQ(manager.lastError(), SAVE_REFUSAL);
    EXPECT_FALSE(QFileInfo::exists(project));
    EXPECT_FALSE(opened->isNamed());
    EXPECT_EQ(opened->fileName(), "nosave");
}

TEST_F(RecogDocResearch, DocumentManagerAddsTheSetBesideTheOpenOnes)
{
    placeSet("beside");
    DocManager manager;
    // The spies must be connected before the first opening, or its signals would not be counted.
    QSignalSpy created(&manager, &DocManager::si_docCreated);
    QSignalSpy current(&manager, &DocManager::si_currDocChanged);
    AbstractDoc *first = manager.openResearchDoc("beside");
    ASSERT_NE(first, nullptr) << manager.lastError().toStdString();
    EXPECT_TRUE(manager.lastError().isEmpty());
    // Opening a set also makes it the current document, with one signal for each of the two
    // events.
    EXPECT_EQ(manager.currDoc(), first);
    EXPECT_EQ(first->fileName(), "beside");
    // The set's name serves as a title only; it is not the path of a file the document could be
    // saved to.
    EXPECT_FALSE(first->isNamed());
    EXPECT_EQ(first->kind(), 0);
    EXPECT_EQ(created.size(), 1);
    EXPECT_EQ(current.size(), 1);

    // A failure adds nothing and leaves the current document.
    EXPECT_EQ(manager.openResearchDoc("missing"), nullptr);
    // The second part is the system's text for a missing file, passed on as it is.
    EXPECT_EQ(manager.lastError(), READ_FAIL.arg(dataDir + "/missing.spec", "No such file or directory"));
    EXPECT_EQ(manager.docs().size(), 1);
    EXPECT_EQ(manager.currDoc(), first);
    // Both counts stay at one, so a failed load must not announce a document and then take it
    // back.
    EXPECT_EQ(created.size(), 1);
    EXPECT_EQ(current.size(), 1);

    // The same name gives a second document rather than the first one again, since an unnamed
    // document does not count as an open file.
    AbstractDoc *second = manager.openResearchDoc("beside");
    ASSERT_NE(second, nullptr);
    // The new document goes to the end of the list, and the first keeps its place.
    EXPECT_EQ(manager.docs(), (QVector<AbstractDoc *>{first, second}));
    EXPECT_EQ(manager.currDoc(), second);
    EXPECT_EQ(created.size(), 2);
    EXPECT_EQ(current.size(), 2);
    EXPECT_EQ(manager.findOpenDoc("beside", nullptr, false), nullptr) << "unnamed: no file of that name is open";
}

// ---------------------------------------------------------------- refused sets

struct BadSet
{
    const char *name;
    // The name passed to the loader. With the MusicNet_ prefix the id is looked up below the
    // research root, without it in the data folder.
    const char *setName;
    // Writes the files into the module's data folder (first) or below the
    // MusicNet root (second).
    std::function<void(const QString &, const QString &)> write;
    // The message, with the data folder as %1 and the MusicNet root as %2;
    // ending in ": " means the device's error text follows.
    const char *error;
};

void put(const QString &path, const QByteArray &bytes)
{
    // Fatal only for this helper. A writer goes on after a failed write, and the comparison of the
    // message then fails.
    ASSERT_TRUE(writeFileBytes(path, bytes));
}

// A consistent hand-written set of four frames, then the change.
std::function<void(const QString &, const QString &)> setWith(const std::function<void(const QString &)> &change)
{
    // The change is captured by value, because the lambda passed in is a temporary and is gone
    // when the test runs the writer. It comes last, so it can remove or overwrite what was just
    // written; without a change the set is meant to load.
    return [change](const QString &data, const QString &) {
        put(data + "/s.spec", specBytes(4, 100.0));
        put(data + "/s.carpet", carpetBytes(1, 4));
        change(data);
    };
}

std::function<void(const QString &, const QString &)> iniWith(const char *value)
{
    // The value is put in as raw text, so words such as "nan" and "inf" reach the loader's own
    // number parsing.
    return setWith([value](const QString &d) { put(d + "/s.ini", QByteArray("[info]\nstdPitchFrq=") + value + "\n"); });
}

std::function<void(const QString &, const QString &)> musicNetWith(const QByteArray &csv)
{
    // Recording, spectrum and carpet are all in order, so a failure comes from the labels alone.
    return [csv](const QString &, const QString &root) {
        put(root + "/train_data/7.wav", "RIFF");
        put(root + "/train_data/7.spec", specBytes(4, 100.0));
        put(root + "/train_data/7.carpet", carpetBytes(1, 4));
        // A null array means no label file at all, which is not the same as an empty file.
        if (!csv.isNull())
            put(root + "/train_labels/7.csv", csv);
    };
}

// Each row spoils one thing, and its message names the file at fault. The count bytes ff ff ff 0f
// stand for 268435455 frames, which must be refused against the file size, and fe ff ff ff is a
// note count of -2. The rows hold only writers, so building the table before main touches no
// folder.
const BadSet BAD_SETS[] = {
    {"MissingSpectrum", "s", setWith([](const QString &d) { QFile::remove(d + "/s.spec"); }),
     "RecogDoc::loadForschungDoc - Error reading file '%1/s.spec': No such file or directory"},
    {"MissingCarpet", "s", setWith([](const QString &d) { QFile::remove(d + "/s.carpet"); }),
     "RecogDoc::loadForschungDoc - Error reading file '%1/s.carpet': No such file or directory"},
    {"SpectrumIsAFolder", "s",
     setWith([](const QString &d) {
         // The file has to go first, since a folder cannot be made under a name that is taken.
         QFile::remove(d + "/s.spec");
         QDir().mkpath(d + "/s.spec");
     }),
     "RecogDoc::loadForschungDoc - Error reading file '%1/s.spec': "},
    {"TruncatedSpectrum", "s", setWith([](const QString &d) { put(d + "/s.spec", specBytes(4, 100.0).left(90)); }),
     "RecogDoc::loadForschungDoc - Error reading file '%1/s.spec': the file is truncated or damaged"},
    {"SpectrumCountBeyondTheBytes", "s",
     setWith([](const QString &d) { put(d + "/s.spec", specBytes(4, 100.0).replace(0, 4, "\xff\xff\xff\x0f")); }),
     "RecogDoc::loadForschungDoc - Error reading file '%1/s.spec': the file is truncated or damaged"},
    {"TruncatedCarpet", "s", setWith([](const QString &d) { put(d + "/s.carpet", carpetBytes(1, 4).left(15)); }),
     "RecogDoc::loadForschungDoc - Error reading file '%1/s.carpet': the file is truncated or damaged"},
    {"CarpetOfThreeChannels", "s", setWith([](const QString &d) { put(d + "/s.carpet", carpetBytes(3, 4)); }),
     "RecogDoc::loadForschungDoc - Error reading file '%1/s.carpet': the file is truncated or damaged"},
    {"StereoCarpet", "s", setWith([](const QString &d) { put(d + "/s.carpet", carpetBytes(2, 4)); }),
     "RecogDoc::loadForschungDoc - Error reading file '%1/s.carpet': the tone carpet is not mono"},
    {"CarpetShorterThanTheSpectrum", "s", setWith([](const QString &d) { put(d + "/s.carpet", carpetBytes(1, 3)); }),
     "RecogDoc::loadForschungDoc - Error reading file '%1/s.carpet': the tone carpet has 3 samples, the spectrum 4"},
    {"SpectrumWithoutFrames", "s",
     setWith([](const QString &d) {
         // The carpet gets zero samples as well, so the two counts agree and the complaint is
         // about the missing frames, not about a difference.
         put(d + "/s.spec", specBytes(0, 100.0));
         put(d + "/s.carpet", carpetBytes(1, 0));
     }),
     "RecogDoc::loadForschungDoc - Error reading file '%1/s.spec': the spectrum has no frames"},
    {"SpectrumFrameRateZero", "s", setWith([](const QString &d) { put(d + "/s.spec", specBytes(4, 0.0)); }),
     "RecogDoc::loadForschungDoc - Error reading file '%1/s.spec': the spectrum's format is invalid"},
    {"StdPitchZero", "s", iniWith("0"),
     "RecogDoc::loadForschungDoc - Error reading file '%1/s.ini': stdPitchFrq '0' is no frequency"},
    {"StdPitchNegative", "s", iniWith("-440"),
     "RecogDoc::loadForschungDoc - Error reading file '%1/s.ini': stdPitchFrq '-440' is no frequency"},
    {"StdPitchText", "s", iniWith("a4"),
     "RecogDoc::loadForschungDoc - Error reading file '%1/s.ini': stdPitchFrq 'a4' is no frequency"},
    {"StdPitchNotANumber", "s", iniWith("nan"),
     "RecogDoc::loadForschungDoc - Error reading file '%1/s.ini': stdPitchFrq 'nan' is no frequency"},
    {"StdPitchInfinite", "s", iniWith("inf"),
     "RecogDoc::loadForschungDoc - Error reading file '%1/s.ini': stdPitchFrq 'inf' is no frequency"},
    {"NoteCountNegative", "s", setWith([](const QString &d) { put(d + "/s.tones", hexBytes("01000000 feffffff")); }),
     "MusicDataset::loadNoteFile - Error reading file '%1/s.tones': note count -2 does not fit the file"},
    {"NoteCountBeyondTheBytes", "s",
     setWith([](const QString &d) { put(d + "/s.tones", noteFileBytes({ResearchNote()}, 1000000)); }),
     "MusicDataset::loadNoteFile - Error reading file '%1/s.tones': note count 1000000 does not fit the file"},
    {"NoteInstrumentOutside", "s",
     setWith([](const QString &d) { put(d + "/s.tones", noteFileBytes({{0.0, 0.1, 60, 80, 128}})); }),
     "MusicDataset::loadNoteFile - Error reading file '%1/s.tones': instrument 128 outside 0..127"},
    {"MusicNetIdNowhere", "MusicNet_7", [](const QString &, const QString &) {},
     "MusicNet::dirForID - No dir for ID '7' found"},
    {"MusicNetWithoutLabels", "MusicNet_7", musicNetWith(QByteArray()),
     "MusicNet::dirForID - No dir for ID '7' found"},
    {"MusicNetInstrumentZero", "MusicNet_7", musicNetWith("start_time,end_time,note,instrument\n0,441,60,0\n"),
     "MusicNet::readNotes - Invalid data in file '%2/train_labels/7.csv')"},
    {"MusicNetMissingColumn", "MusicNet_7", musicNetWith("start_time,end_time,pitch,instrument\n"),
     "MusicNet::readNotes - File '%2/train_labels/7.csv' doesn't contain column 'note'"},
};

// GoogleTest finds this function through the namespace of BadSet. Without it a failing row would
// be printed as raw bytes.
void PrintTo(const BadSet &row, std::ostream *os)
{
    *os << row.name;
}

// Adds the parameter to the existing fixture, so the rows run with the same fresh folders as the
// other tests.
class RecogDocResearchBadSet : public RecogDocResearch, public ::testing::WithParamInterface<BadSet>
{
};

TEST_P(RecogDocResearchBadSet, RefusedWithItsMessageDocumentUntouched)
{
    const BadSet &row = GetParam();
    // The hand-written files go straight into this folder, and SetUp has only set its path.
    QDir().mkpath(dataDir);
    row.write(dataDir, netRoot);
    RecogDoc doc;
    QString err;
    EXPECT_FALSE(doc.loadForschungDoc(row.setName, err));
    // The path is known only at run time, so the table keeps placeholders. A message without one
    // of them is left unchanged by that replacement.
    const QString expected = QString::fromUtf8(row.error).replace("%1", dataDir).replace("%2", netRoot);
    // For such rows the reason depends on the system, so only the beginning is fixed, and the size
    // check makes sure that some reason follows.
    if (expected.endsWith(": ")) {
        EXPECT_TRUE(err.startsWith(expected)) << err.toStdString();
        EXPECT_GT(err.size(), expected.size());
    } else {
        EXPECT_EQ(err, expected);
    }
    // Must come after the refused load on the same document: the loader may change it only once
    // all files have passed.
    expectUntouched(doc);

    // The files are still there, so a second load through the manager must fail with the same text
    // and leave the manager without documents.
    DocManager manager;
    EXPECT_EQ(manager.openResearchDoc(row.setName), nullptr);
    EXPECT_EQ(manager.lastError(), err);
    EXPECT_TRUE(manager.docs().isEmpty());
    EXPECT_EQ(manager.currDoc(), nullptr);
}

// The row's name becomes part of the test's name. GoogleTest allows only letters, digits and
// underscores there and wants no duplicates, so new rows need names of that kind.
INSTANTIATE_TEST_SUITE_P(Sets, RecogDocResearchBadSet, ::testing::ValuesIn(BAD_SETS),
                         [](const ::testing::TestParamInfo<BadSet> &info) { return info.param.name; });

} // namespace
