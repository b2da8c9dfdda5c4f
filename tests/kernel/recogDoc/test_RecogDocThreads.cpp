// The analysis of a new project gives the same bytes whatever the size of Qt's
// global pool: the spectrum, the tone carpet, and what a project stores of the
// analysis (standard pitch, tone areas, beats, key and tones), plus the written
// elements. Every step that splits its work over the pool is on this road.
#include "NewProject.h"

#include "RenderSupport.h"
#include "SerArchive.h"
#include "TestSupport.h"
#include "wave/CToneCarpet.h"
#include "wave/CWaveSpectrum.h"
#include "wave/QuantVoices.h"
#include "wave/ToneRecog.h"

#include <QDataStream>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace testing::marisco;

namespace {

QByteArray archiveBytes(const std::function<void(SerArchive &)> &store)
{
    QByteArray bytes;
    QDataStream s(&bytes, QIODevice::WriteOnly);
    initArchiveStream(s);
    SerArchive ar(&s, true, true);
    store(ar);
    return bytes;
}

// The written elements: every voice's starts, and each element's value, flags
// and notes.
bool sameElements(const QuantVoices &a, const QuantVoices &b)
{
    if (a.voiceCount() != b.voiceCount())
        return false;
    for (int v = 0; v < a.voiceCount(); ++v) {
        const std::vector<QuantElem> &x = a.elements(v);
        const std::vector<QuantElem> &y = b.elements(v);
        if (x.size() != y.size() || a.starts(v) != b.starts(v))
            return false;
        for (size_t i = 0; i < x.size(); ++i)
            if (x[i].durCode != y[i].durCode || x[i].flags != y[i].flags || x[i].notes != y[i].notes)
                return false;
    }
    return true;
}

struct RoadBytes
{
    QByteArray spectrum;
    QByteArray carpet;
    QByteArray project;
    std::unique_ptr<RecogDoc> doc;
};

RoadBytes roadOf(const QString &wav, int threads)
{
    PoolThreads pool(threads);
    QString error;
    std::unique_ptr<RecogDoc> doc = newProject(wav, &error);
    RoadBytes r;
    EXPECT_TRUE(doc) << error.toStdString();
    if (!doc)
        return r;
    // The spectrum and the carpet only write when stored.
    r.spectrum = archiveBytes([&](SerArchive &ar) {
        const_cast<CWaveSpectrum *>(doc->spectrum(0))->serialize(ar, true, nullptr);
    });
    r.carpet = archiveBytes([&](SerArchive &ar) { doc->toneRecog().carpet()->serialize(ar, nullptr); });
    r.project = archiveBytes([&](SerArchive &ar) { doc->serialize(ar); });
    r.doc = std::move(doc);
    return r;
}

// A recording made at test time into dir; false when its tools are missing.
using MakeRecording = bool (*)(const QString &dir, QString *wav);

// Six seconds (longer than one block of the carpet's samples) of piano chords,
// a bass line, a violin and a flute melody, rendered in stereo.
bool ensemble(const QString &dir, QString *wav)
{
    if (!haveMidiRenderer())
        return false;
    QVector<RenderNote> notes;
    const int roots[4] = {48, 45, 41, 43};
    const int melody[8] = {72, 76, 79, 76, 74, 72, 71, 72};
    for (int bar = 0; bar < 6; ++bar) {
        const double t = bar * 1.0;
        const int r = roots[bar % 4];
        notes.push_back({r - 12, t, 0.9, 90, 32, 1});
        for (int iv : {12, 16, 19})
            notes.push_back({r + iv, t, 0.45, 70, 0, 0});
        notes.push_back({melody[2 * (bar % 4)], t, 0.5, 95, 40, 2});
        notes.push_back({melody[2 * (bar % 4) + 1] - 12, t + 0.5, 0.5, 90, 73, 3});
    }
    *wav = dir + "/ensemble.wav";
    QString error;
    const bool ok = renderNotes(notes, *wav, 0.5, &error);
    EXPECT_TRUE(ok) << error.toStdString();
    return ok;
}

// Two seconds of mono plucks: C3 held under C4 E4 G4 C5.
bool monoPlucks(const QString &dir, QString *wav)
{
    QStringList parts;
    const char *melody[] = {"C4", "E4", "G4", "C5"};
    for (int i = 0; i < 4; ++i) {
        parts << dir + QString("/n%1.wav").arg(i);
        if (!runTool("sox", {"-n", "-r", "44100", "-b", "16", "-c", "1", parts.last(), "synth", "0.5", "pluck",
                             melody[i]}))
            return false;
    }
    const QString upper = dir + "/upper.wav", lower = dir + "/lower.wav";
    *wav = dir + "/plucks.wav";
    return runTool("sox", parts + QStringList{upper})
           && runTool("sox", {"-n", "-r", "44100", "-b", "16", "-c", "1", lower, "synth", "2", "pluck", "C3"})
           && runTool("sox", {"-m", upper, lower, *wav});
}

struct Recording
{
    const char *name;
    MakeRecording make;
};

class RecogDocThreads : public ::testing::TestWithParam<Recording>
{
};

TEST_P(RecogDocThreads, SameBytesWithOneTwoAndEightPoolThreads)
{
    const QString dir = makeTempDir(QString("road-threads-") + GetParam().name);
    QString wav;
    if (!GetParam().make(dir, &wav))
        GTEST_SKIP() << "cannot make the recording";
    const RoadBytes one = roadOf(wav, 1);
    ASSERT_FALSE(one.carpet.isEmpty());
    ASSERT_GT(one.doc->toneTable().tones(0).size(), 0u);
    for (int threads : {2, 8}) {
        SCOPED_TRACE(threads);
        const RoadBytes many = roadOf(wav, threads);
        EXPECT_TRUE(many.spectrum == one.spectrum);
        EXPECT_TRUE(many.carpet == one.carpet);
        ASSERT_TRUE(many.doc);
        EXPECT_EQ(many.doc->stdPitchFrq(), one.doc->stdPitchFrq());
        EXPECT_TRUE(many.project == one.project);
        EXPECT_TRUE(sameElements(many.doc->quantVoices(), one.doc->quantVoices()));
    }
}

INSTANTIATE_TEST_SUITE_P(Recordings, RecogDocThreads,
                         ::testing::Values(Recording{"ensemble", &ensemble}, Recording{"plucks", &monoPlucks}),
                         [](const ::testing::TestParamInfo<Recording> &info) { return std::string(info.param.name); });

} // namespace
