// Document kinds: the file-type table, the kind of a suffix, the factory, the
// state setters (which announce only real changes) and the kind without
// function.
#include "kernel/AbstractDoc.h"
#include "kernel/DocFileTypes.h"
#include "kernel/SoundDoc.h"
#include "kernel/recogDoc/RecogDoc.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <memory>

namespace {

// The first argument of fileTypes is the document kind. The second, when true, drops the project
// type, and with it everything that can be saved.
TEST(DocFileTypes, ProjectAndAudioSuffixesWithTheirFilters)
{
    const DocFileTypes all = AbstractDoc::fileTypes(0, false);
    EXPECT_EQ(all.openSuffixes, QStringList({"vltmr", "mp3", "wav", "wma"}));
    EXPECT_EQ(all.openFilters, QStringList({"Veltrano Marisco-Projekte (*.vltmr)", "Audio-Dateien (*.mp3 *.wav *.wma)",
                                            "MP3-Dateien (*.mp3)", "WAV-Dateien (*.wav)",
                                            "Windows Media Audio (*.wma)"}));
    EXPECT_EQ(all.saveSuffixes, QStringList({"vltmr"}));
    EXPECT_EQ(all.saveFilters, QStringList({"Veltrano Marisco-Projekte (*.vltmr)"}));

    const DocFileTypes audio = AbstractDoc::fileTypes(0, true);
    EXPECT_EQ(audio.openSuffixes, QStringList({"mp3", "wav", "wma"}));
    // The audio filters must equal the full list without its first entry, so the project filter
    // has to stay in front.
    EXPECT_EQ(audio.openFilters, all.openFilters.mid(1));
    EXPECT_TRUE(audio.saveSuffixes.isEmpty());
    EXPECT_TRUE(audio.saveFilters.isEmpty());

    // Kind 1 (and any other) opens and saves nothing: a SoundDoc is never opened.
    for (int kind : {1, 2, -1})
        for (bool audioOnly : {false, true}) {
            const DocFileTypes t = AbstractDoc::fileTypes(kind, audioOnly);
            EXPECT_TRUE(t.openSuffixes.isEmpty() && t.openFilters.isEmpty() && t.saveSuffixes.isEmpty()
                        && t.saveFilters.isEmpty())
                << kind;
        }
}

// Each flag gives two expectations: the answer of the table's own lookup and that of kindOfSuffix
// for the same list.
struct SuffixCase
{
    const char *suffix;
    bool inOpenList;
    bool inSaveList;
};

class DocFileTypesSuffix : public ::testing::TestWithParam<SuffixCase>
{
};

TEST_P(DocFileTypesSuffix, FoundCaseInsensitively)
{
    const SuffixCase c = GetParam();
    const DocFileTypes t = AbstractDoc::fileTypes(0, false);
    EXPECT_EQ(t.containsOpenSuffix(c.suffix), c.inOpenList);
    EXPECT_EQ(t.containsSaveSuffix(c.suffix), c.inSaveList);
    // The value -7 is no document kind, so it shows whether kindOfSuffix wrote to its output. On a
    // miss the variable must keep what the caller put there.
    int kind = -7;
    EXPECT_EQ(AbstractDoc::kindOfSuffix(c.suffix, false, kind), c.inOpenList);
    EXPECT_EQ(kind, c.inOpenList ? 0 : -7);
    kind = -7;
    // With true as second argument the save list is searched, so "Wav" is found above but not
    // here, and kind stays at -7.
    EXPECT_EQ(AbstractDoc::kindOfSuffix(c.suffix, true, kind), c.inSaveList);
    EXPECT_EQ(kind, c.inSaveList ? 0 : -7);
}

// Suffixes are given without the dot: "wav" in any case matches, ".wav" does not, and an empty
// suffix matches nothing.
INSTANTIATE_TEST_SUITE_P(Suffixes, DocFileTypesSuffix,
                         ::testing::Values(SuffixCase{"VLTMR", true, true}, SuffixCase{"vltmr", true, true},
                                           SuffixCase{"Wav", true, false}, SuffixCase{"wma", true, false},
                                           SuffixCase{"mp3", true, false}, SuffixCase{"MP3", true, false},
                                           SuffixCase{"wmv", false, false}, SuffixCase{"asf", false, false},
                                           SuffixCase{"vlttr", false, false}, SuffixCase{"txt", false, false},
                                           SuffixCase{"", false, false}, SuffixCase{".wav", false, false}));

// The factory returns a plain pointer that the caller owns, hence the unique_ptr around each
// document made. An unknown kind yields null and no exception, so callers must check the result.
TEST(AbstractDoc, FactoryMakesTheTwoKindsAndNothingElse)
{
    const std::unique_ptr<AbstractDoc> recog(AbstractDoc::createDoc(0));
    ASSERT_TRUE(recog);
    EXPECT_EQ(recog->kind(), 0);
    // The kind number alone would not prove that the right class was built, so the cast checks the
    // dynamic type too.
    EXPECT_TRUE(dynamic_cast<RecogDoc *>(recog.get()));
    const std::unique_ptr<AbstractDoc> sound(AbstractDoc::createDoc(1));
    ASSERT_TRUE(sound);
    EXPECT_EQ(sound->kind(), 1);
    EXPECT_TRUE(dynamic_cast<SoundDoc *>(sound.get()));
    EXPECT_EQ(AbstractDoc::createDoc(2), nullptr);
    EXPECT_EQ(AbstractDoc::createDoc(-1), nullptr);
}

TEST(AbstractDoc, SettersAnnounceOnlyChanges)
{
    SoundDoc doc;
    EXPECT_EQ(doc.fileName(), "Unbenannt");
    EXPECT_EQ(doc.displayName(), "Unbenannt");
    EXPECT_FALSE(doc.isNamed() || doc.isExample() || doc.isModified());
    EXPECT_FALSE(doc.userData().isValid());

    // The spies are attached after the checks of the initial state and count only what the setters
    // below emit.
    QSignalSpy name(&doc, &AbstractDoc::si_nameChanged);
    QSignalSpy example(&doc, &AbstractDoc::si_exampleChanged);
    QSignalSpy modified(&doc, &AbstractDoc::si_modifiedChanged);
    QSignalSpy changed(&doc, &AbstractDoc::si_changed);

    // Each of these four calls sets the value the document already has, so none may emit a signal.
    doc.setFileName("Unbenannt");
    doc.setNamed(false);
    doc.setExample(false);
    doc.setModified(false);
    // User data does change here, from invalid to 5, yet it must raise none of the four signals.
    doc.setUserData(QVariant(5));
    // Counts cannot be negative, so a sum of zero means that each one is zero.
    EXPECT_EQ(name.count() + example.count() + modified.count() + changed.count(), 0);
    EXPECT_EQ(doc.userData().toInt(), 5);

    doc.setFileName("/music/takes/Etüde.wav");
    doc.setFileName("/music/takes/Etüde.wav");
    EXPECT_EQ(name.count(), 1);
    // Unnamed, the file name is shown as it is; named, its file-name part.
    EXPECT_EQ(doc.displayName(), "/music/takes/Etüde.wav");
    // Becoming named changes the display name from the full path to "Etüde.wav", so setNamed emits
    // si_nameChanged as well. With the one from setFileName that makes two, and the repeated call
    // adds none.
    doc.setNamed(true);
    doc.setNamed(true);
    EXPECT_EQ(name.count(), 2);
    EXPECT_EQ(doc.displayName(), QString::fromUtf8("Etüde.wav"));

    doc.setExample(true);
    doc.setExample(true);
    // An ASSERT, because the next line reads the first recorded signal and needs it to exist.
    ASSERT_EQ(example.count(), 1);
    EXPECT_TRUE(example.at(0).at(0).toBool());
    doc.setModified(true);
    doc.setModified(true);
    doc.setModified(false);
    // Three calls give two signals, since the second true changes nothing. Each carries the new
    // state as its argument: first true, then false.
    ASSERT_EQ(modified.count(), 2);
    EXPECT_TRUE(modified.at(0).at(0).toBool());
    EXPECT_FALSE(modified.at(1).at(0).toBool());
}

// A SoundDoc refuses even a .wav path, although that suffix is in the open list, because the list
// belongs to kind 0. Failure is reported by the return value, with the text for the user in err.
TEST(SoundDoc, LoadAndSaveAlwaysFail)
{
    SoundDoc doc;
    QString err;
    EXPECT_FALSE(doc.load("/tmp/x.wav", err));
    EXPECT_EQ(err, "Noch nicht implementiert.");
    // Cleared so that the second message can only come from save and is not left over from load.
    err.clear();
    EXPECT_FALSE(doc.save("/tmp/x.vltmr", err));
    EXPECT_EQ(err, "Noch nicht implementiert.");
}

} // namespace
