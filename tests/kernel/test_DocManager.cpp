// The document manager over real recordings and projects: opening by suffix,
// the clashes of names, saving, closing with its current document and signal,
// the example recordings by path and checksum; the kernel that closes every
// document before its managers go; and the plug-in manager with a real
// plug-in.
#include "kernel/DocManager.h"

#include "kernel/AbstractDoc.h"
#include "kernel/Kernel.h"
#include "kernel/PluginManager.h"
#include "kernel/recogDoc/RecogDoc.h"

#include "AppStatics.h"
#include "ToolsText.h"
#include "wave/QLame.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include "DocTestSupport.h"
#include "TestSupport.h"

using namespace testing::marisco;

namespace {

// The order follows the table of exampleFiles(): the checksum loop pairs EXAMPLE_FILES[i] with
// examples[i].md5, so a name moved here would be compared with another file's checksum.
const char *const EXAMPLE_FILES[] = {"spring.mp3", "entertainer.mp3", "song.mp3"};

// The suite shares one temporary folder and one melody recording, while SetUp builds a fresh
// kernel for each test. Files a test writes into the folder stay there for the tests after it, so
// a new test needs file names of its own or has to remove old ones first.
class DocManagerTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        VltHelper::QLame::setSearchFolders(
            {QCoreApplication::applicationDirPath(), VltHelper::QLame::developmentFolder()});
        s_dir = new QString(makeTempDir("docmanager"));
        s_melody = new QString(melodyRecording(*s_dir));
    }
    static void TearDownTestSuite()
    {
        delete s_dir;
        delete s_melody;
    }
    void SetUp() override
    {
        ASSERT_FALSE(s_melody->isEmpty());
        m_oldModuleDir = AppStatics::moduleDir();
        // The example table builds its paths from the module folder, so pointing it into the
        // temporary folder lets a test put files at those paths, such as
        // module/examples/spring.mp3 below it. The old folder is kept because the setting is
        // global and outlives the kernel.
        AppStatics::setModuleDir(*s_dir + "/module");
        kernel = std::make_unique<TestKernel>();
        dm = kernel->kernel.docManager();
        ASSERT_TRUE(dm);
    }
    void TearDown() override
    {
        // The kernel closes documents still open while it goes, so it is destroyed before the
        // module folder changes back. After a test that has already reset the pointer this does
        // nothing.
        kernel.reset();
        AppStatics::setModuleDir(m_oldModuleDir);
    }
    // A copy of the melody under another name.
    static QString melodyAs(const QString &name)
    {
        const QString path = *s_dir + "/" + name;
        // QFile::copy does not overwrite: it returns false when the target exists, so a copy left
        // by an earlier call is removed first. A failed copy gives an empty path.
        QFile::remove(path);
        return QFile::copy(*s_melody, path) ? path : QString();
    }

    std::unique_ptr<TestKernel> kernel;
    // Borrowed from the kernel and gone with it: dm must not be used after kernel.reset().
    DocManager *dm = nullptr;
    QString m_oldModuleDir;
    static QString *s_dir;
    static QString *s_melody;
};
QString *DocManagerTest::s_dir = nullptr;
QString *DocManagerTest::s_melody = nullptr;

TEST_F(DocManagerTest, OpensByTheSuffixWhateverItsCase)
{
    // The rows hold the same WAVE bytes under different names, so a different outcome can come
    // from the suffix alone. upper.WAV opens, which shows that capitals do not matter, and
    // upper.MP3 reaches the MP3 reader, which cannot read them.
    const struct
    {
        const char *name;
        bool opens;
    } rows[] = {{"upper.MP3", false}, {"upper.WAV", true}, {"clip.wmv", false}, {"old.vlttr", false},
                {"notes.txt", false}};
    for (const auto &r : rows) {
        const QString path = melodyAs(r.name);
        AbstractDoc *doc = dm->openDoc(path);
        EXPECT_EQ(doc != nullptr, r.opens) << r.name << ": " << dm->lastError().toStdString();
        // endsWith compares case here, so this branch takes upper.MP3 and the other refused rows
        // go on to the exact message, which quotes QFileInfo::suffix(), for example 'wmv' for
        // clip.wmv.
        if (!r.opens && QString(r.name).endsWith(".MP3")) {
            // A WAVE file named .MP3 is known by its suffix and fails in the reader.
            EXPECT_FALSE(dm->lastError().contains("Unbekannte Dateiendung")) << dm->lastError().toStdString();
        } else if (!r.opens) {
            EXPECT_EQ(dm->lastError(), QString("Fehler: Unbekannte Dateiendung '%1'.")
                                           .arg(QFileInfo(r.name).suffix()));
        }
    }
}

TEST_F(DocManagerTest, ARealMp3InCapitalsOpens)
{
    const QString mp3 = *s_dir + "/real.MP3";
    QFile::remove(mp3);
    ASSERT_TRUE(runTool("lame", {"--quiet", "-b", "128", *s_melody, mp3}));
    AbstractDoc *doc = dm->openDoc(mp3);
    ASSERT_TRUE(doc) << dm->lastError().toStdString();
    EXPECT_TRUE(doc->isNamed());
    EXPECT_EQ(doc->fileName(), mp3);
    EXPECT_EQ(doc->displayName(), "real.MP3");
    EXPECT_FALSE(doc->isExample());
}

TEST_F(DocManagerTest, OpeningSavingAndClosing)
{
    QSignalSpy created(dm, &DocManager::si_docCreated), current(dm, &DocManager::si_currDocChanged);
    AbstractDoc *a = dm->openDoc(*s_melody);
    ASSERT_TRUE(a) << dm->lastError().toStdString();
    // A recording may be opened again as a new project.
    AbstractDoc *b = dm->openDoc(*s_melody);
    ASSERT_TRUE(b);
    EXPECT_EQ(created.count(), 2);
    EXPECT_EQ(current.count(), 2);
    EXPECT_EQ(dm->currDoc(), b);

    const QString pa = *s_dir + "/a.vltmr", pb = *s_dir + "/b.vltmr";
    EXPECT_FALSE(dm->saveDoc(a, *s_dir + "/a.wav"));
    EXPECT_EQ(dm->lastError(), "Fehler: Speichern der Datei im Format 'wav' wird nicht unterstützt.");
    a->setModified(true);
    ASSERT_TRUE(dm->saveDoc(a, pa)) << dm->lastError().toStdString();
    EXPECT_FALSE(a->isModified());
    EXPECT_EQ(a->fileName(), pa);
    EXPECT_EQ(a->displayName(), "a.vltmr");
    ASSERT_TRUE(dm->saveDoc(b, pb));
    EXPECT_FALSE(dm->saveDoc(b, pa));
    EXPECT_EQ(dm->lastError(),
              QString("Fehler: Die Datei kann nicht unter dem gewünschten Namen '%1' gespeichert werden, da bereits "
                      "eine andere Datei mit diesem Dateinamen geöffnet ist.")
                  .arg(pa));
    EXPECT_TRUE(dm->saveDoc(a, pa)) << "its own name";

    // The same project twice.
    EXPECT_FALSE(dm->openDoc(pa));
    EXPECT_EQ(dm->lastError(), QString("Fehler: Es ist bereits eine Datei mit dem Dateinamen '%1' geöffnet.").arg(pa));
    AbstractDoc *c = dm->openDoc(*s_melody);
    ASSERT_TRUE(c);
    EXPECT_EQ(dm->docs().size(), 3);

    // Closing the current of three makes the next (cyclically) current; the
    // closed document is still whole when its signal comes.
    int closedSignals = 0;
    // The lambda counts in a local variable, and the document r opened at the end is closed only
    // in TearDown, when that variable is gone. The connection ends with receiver, which is
    // destroyed on leaving the test body, before closedSignals because it is declared after it.
    QObject receiver;
    QObject::connect(dm, &DocManager::si_docClosed, &receiver, [&](AbstractDoc *doc) {
        ++closedSignals;
        EXPECT_FALSE(dm->docs().contains(doc));
        EXPECT_TRUE(doc->isNamed());
    });
    // The documents stand in the order a, b, c. Closing c, the last, wraps round to a; closing a
    // leaves b; closing b leaves no document and currDoc() gives null.
    dm->setCurrDoc(c);
    dm->closeDoc(c);
    EXPECT_EQ(dm->currDoc(), a);
    dm->closeDoc(a);
    EXPECT_EQ(dm->currDoc(), b);
    dm->closeDoc(b);
    EXPECT_EQ(dm->currDoc(), nullptr);
    EXPECT_EQ(closedSignals, 3);
    EXPECT_TRUE(dm->docs().isEmpty());

    // A reopened project is unmodified and named after its file.
    AbstractDoc *r = dm->openDoc(pa);
    ASSERT_TRUE(r) << dm->lastError().toStdString();
    EXPECT_FALSE(r->isModified());
    EXPECT_EQ(r->displayName(), "a.vltmr");
}

TEST_F(DocManagerTest, ExamplesByPathAndChecksum)
{
    const QVector<DocManager::ExampleFile> examples = dm->exampleFiles();
    ASSERT_EQ(examples.size(), 3);
    const QString dir = *s_dir + "/module/examples";
    EXPECT_EQ(examples[0].path, dir + "/spring.mp3");
    EXPECT_EQ(examples[0].title, "Beispiel 1 - Frühling.mp3");
    EXPECT_EQ(examples[1].title, "Beispiel 2 - Entertainer.mp3");
    EXPECT_TRUE(examples[2].title.startsWith("Beispiel 3 - Song '"));
    EXPECT_TRUE(examples[2].title.endsWith("'.mp3"));
    EXPECT_TRUE(examples[2].singing);
    EXPECT_FALSE(examples[0].singing);
    EXPECT_EQ(dm->indexOfExample(dir + "/entertainer.mp3"), 1);
    EXPECT_EQ(dm->indexOfExample(dir + "/Entertainer.mp3"), -1);
    EXPECT_EQ(dm->docDisplayName(dir + "/spring.mp3", true), "Beispiel 1 - Frühling.mp3");
    EXPECT_EQ(dm->docDisplayName(dir + "/spring.mp3", false), "spring.mp3");

    // The shipped files in the program's folder are the ones the table names.
    const QString shipped = QCoreApplication::applicationDirPath() + "/examples/";
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(fileMd5Hex(shipped + EXAMPLE_FILES[i]), examples[i].md5) << EXAMPLE_FILES[i];

    // The real example is one; a file put in its place is not.
    ASSERT_TRUE(QDir().mkpath(dir));
    ASSERT_TRUE(QFile::copy(shipped + "spring.mp3", dir + "/spring.mp3"));
    // spring.mp3 is copied to the place of entertainer.mp3: the path matches the table but the
    // checksum does not. The document still opens, as an ordinary recording, and isExample() stays
    // false.
    ASSERT_TRUE(QFile::copy(shipped + "spring.mp3", dir + "/entertainer.mp3"));
    AbstractDoc *real = dm->openDoc(dir + "/spring.mp3");
    ASSERT_TRUE(real) << dm->lastError().toStdString();
    EXPECT_TRUE(real->isExample());
    EXPECT_EQ(real->displayName(), "Beispiel 1 - Frühling.mp3");
    EXPECT_EQ(static_cast<RecogDoc *>(real)->exportSettings().title, "Beispiel 1 - Frühling");
    AbstractDoc *replaced = dm->openDoc(dir + "/entertainer.mp3");
    ASSERT_TRUE(replaced) << dm->lastError().toStdString();
    EXPECT_FALSE(replaced->isExample());
}

TEST_F(DocManagerTest, TheKernelClosesEveryDocumentBeforeItsManagersGo)
{
    ASSERT_TRUE(dm->openDoc(*s_melody));
    ASSERT_TRUE(dm->openDoc(*s_melody));
    int closed = 0;
    // No receiver is needed to end this connection: kernel.reset() below destroys dm, the sender,
    // while closed is still alive, and the reset in TearDown then finds an empty pointer.
    QObject::connect(dm, &DocManager::si_docClosed, [&](AbstractDoc *) {
        ++closed;
        EXPECT_TRUE(theKernel && theKernel->docManager() && theKernel->pluginManager());
    });
    kernel.reset();
    EXPECT_EQ(closed, 2);
}

TEST(PluginManager, LoadsCachesAndRetries)
{
    const QString old = AppStatics::moduleDir();
    const QString dir = makeTempDir("plugins");
    AppStatics::setModuleDir(dir);
    ASSERT_TRUE(QDir().mkpath(AppStatics::pluginsDir()));
    PluginManager pm;
    // A failed load must not be remembered. The plug-in is asked for twice while its file is
    // missing, then the library is copied in as lib + name + .so and the same manager finds it;
    // after that the same root object comes back.
    EXPECT_EQ(pm.plugin("testplugin"), nullptr);
    EXPECT_EQ(pm.plugin("testplugin"), nullptr);
    ASSERT_TRUE(QFile::copy(MARISCO_TEST_PLUGIN, AppStatics::pluginsDir() + "/libtestplugin.so"));
    QObject *root = pm.plugin("testplugin");
    ASSERT_NE(root, nullptr);
    EXPECT_STREQ(root->metaObject()->className(), "TestPluginRoot");
    EXPECT_EQ(pm.plugin("testplugin"), root);
    AppStatics::setModuleDir(old);
}

} // namespace
