// The document views: the factory's view per document kind, the GUI state
// the base and the sound view ignore and the recognition view keeps; and the
// recognition view's stored state in a real project file: its bytes as the
// last field, reopened equal, projects without it, damaged and newer records
// failing with the project reader's messages, and the headless tool, which
// does not know the type, opening the project anyway.
#include "gui/views/AbstractView.h"
#include "gui/views/RecogView.h"
#include "gui/views/RecogViewGuiData.h"
#include "gui/views/SoundView.h"

#include "kernel/SoundDoc.h"
#include "kernel/recogDoc/RecogDoc.h"

#include <QFile>
#include <QProcess>
#include <QtEndian>

#include <cstring>

#include <gtest/gtest.h>

#include <memory>

#include "DocTestSupport.h"
#include "NewProject.h"
#include "TestSupport.h"

using namespace testing::marisco;

namespace {

// A kind the factory has no view for.
class OtherDoc : public AbstractDoc
{
    Q_OBJECT
public:
    int kind() const override { return 2; }
    bool load(const QString &, QString &) override { return false; }
    bool save(const QString &, QString &) override { return false; }
};

RecogViewGuiData someState()
{
    RecogViewGuiData d;
    d.valid = true;
    d.displayMode = 1;
    d.zooms = {2.0, 0.5};
    d.intensities = {10.0, 0.3, 0.9};
    d.viewSettings.showOnsets = true;
    d.viewSettings.workRaster.denominator = 4;
    d.soundSettings.tempoF = 1.25;
    d.selection.setBeatMarks({2});
    d.splitterState = QByteArray("\x05\x06\x07", 3);
    d.splitTop = 4;
    d.scrollPos = {0.5, 60.0, 0.0, 3.0, 9.0};
    return d;
}

QByteArray readAllOf(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool writeAllTo(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// ---------------------------------------------------------------- views

TEST(AbstractView, TheFactoryGivesEachKindItsView)
{
    RecogViewGuiData::registerMetaType();
    std::unique_ptr<AbstractDoc> recog(AbstractDoc::createDoc(0));
    std::unique_ptr<AbstractDoc> sound(AbstractDoc::createDoc(1));
    OtherDoc other;
    ASSERT_TRUE(recog && sound);

    std::unique_ptr<AbstractView> recogView(AbstractView::createView(recog.get()));
    auto *rv = qobject_cast<RecogView *>(recogView.get());
    ASSERT_NE(rv, nullptr);
    EXPECT_EQ(rv->doc(), recog.get());
    EXPECT_EQ(rv->parentWidget(), nullptr);

    std::unique_ptr<AbstractView> soundView(AbstractView::createView(sound.get()));
    ASSERT_NE(qobject_cast<SoundView *>(soundView.get()), nullptr);
    EXPECT_EQ(qobject_cast<RecogView *>(soundView.get()), nullptr);
    EXPECT_EQ(soundView->doc(), sound.get());

    EXPECT_EQ(AbstractView::createView(&other), nullptr);
    EXPECT_EQ(AbstractView::createView(nullptr), nullptr);
}

TEST(AbstractView, TheSoundViewIgnoresStateAndTheRecognitionViewKeepsIt)
{
    RecogViewGuiData::registerMetaType();
    SoundDoc soundDoc;
    SoundView sound(&soundDoc);
    sound.setGuiData(QVariant::fromValue(someState()));
    EXPECT_FALSE(sound.guiData().isValid());
    sound.setGuiData(QStringLiteral("anything"));
    EXPECT_FALSE(sound.guiData().isValid());

    std::unique_ptr<AbstractDoc> doc(AbstractDoc::createDoc(0));
    std::unique_ptr<AbstractView> view(AbstractView::createView(doc.get()));
    ASSERT_TRUE(view);
    // The recognition view writes its own state, valid but not full; a record
    // that is not full brings back the view and sound settings only.
    auto *rv = qobject_cast<RecogView *>(view.get());
    ASSERT_NE(rv, nullptr);
    RecogViewGuiData own = qvariant_cast<RecogViewGuiData>(view->guiData());
    EXPECT_TRUE(own.valid);
    EXPECT_FALSE(own.full);
    view->setGuiData(QVariant::fromValue(someState()));
    own = qvariant_cast<RecogViewGuiData>(view->guiData());
    EXPECT_TRUE(own.viewSettings == someState().viewSettings);
    EXPECT_TRUE(own.soundSettings == someState().soundSettings);
    EXPECT_EQ(own.displayMode, int(RecogView::ModeRecog));
    EXPECT_EQ(own.splitTop, 2);
    view->setGuiData(QVariant());
    EXPECT_TRUE(qvariant_cast<RecogViewGuiData>(view->guiData()).viewSettings == someState().viewSettings);
}

// ---------------------------------------------------------------- the state in a project

class RecogViewGuiDataProject : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        RecogViewGuiData::registerMetaType();
        s_dir = new QString(makeTempDir("view-state-project"));
        const QString recording = melodyRecording(*s_dir);
        QString error;
        if (!recording.isEmpty())
            s_doc = newProject(recording, &error).release();
        if (!s_doc)
            return;
        // One project written before views stored their state, one with it.
        s_before = new QString(*s_dir + "/before.vltmr");
        s_project = new QString(*s_dir + "/view.vltmr");
        if (!s_doc->save(*s_before, error))
            s_before->clear();
        s_doc->setUserData(QVariant::fromValue(someState()));
        if (!s_doc->save(*s_project, error))
            s_project->clear();
    }
    static void TearDownTestSuite()
    {
        delete s_doc;
        delete s_dir;
        delete s_before;
        delete s_project;
        s_doc = nullptr;
    }
    void SetUp() override
    {
        ASSERT_TRUE(s_doc);
        ASSERT_FALSE(s_before->isEmpty());
        ASSERT_FALSE(s_project->isEmpty());
    }
    static std::unique_ptr<RecogDoc> open(const QString &path, QString &error)
    {
        auto doc = std::make_unique<RecogDoc>();
        if (!doc->load(path, error))
            return nullptr;
        return doc;
    }
    // The stored state's bytes, written by hand: the variant header of the
    // type, then the record.
    static QByteArray stateBytes()
    {
        auto le32 = [](qint32 v) {
            QByteArray b(4, 0);
            qToLittleEndian(v, b.data());
            return b;
        };
        auto f64 = [](double v) {
            quint64 u = 0;
            std::memcpy(&u, &v, 8);
            QByteArray b(8, 0);
            qToLittleEndian(u, b.data());
            return b;
        };
        QByteArray b = le32(1024) + QByteArray(1, 0) + le32(17) + QByteArray("RecogViewGuiData", 17);
        b += le32(1) + QByteArray::fromHex("0100") + le32(1) + le32(4);
        b += le32(2) + f64(2.0) + f64(0.5);
        b += le32(3) + f64(10.0) + f64(0.3) + f64(0.9);
        b += le32(1) + QByteArray::fromHex("0100010101010101010100") + le32(1) + le32(4) + QByteArray::fromHex("000000");
        b += le32(1) + f64(0.7) + f64(1.0) + f64(1.0) + le32(100) + QByteArray::fromHex("010100") + f64(1.25);
        b += le32(1) + le32(1) + le32(1) + le32(2) + le32(0) + le32(0) + le32(1);
        b += le32(1) + QByteArray::fromHex("01");
        b += le32(3) + QByteArray("\x05\x06\x07", 3) + le32(4) + le32(1);
        b += le32(5) + f64(0.5) + f64(60.0) + f64(0.0) + f64(3.0) + f64(9.0);
        return b;
    }

    static QString *s_dir;
    static QString *s_before;
    static QString *s_project;
    static RecogDoc *s_doc;
};
QString *RecogViewGuiDataProject::s_dir = nullptr;
QString *RecogViewGuiDataProject::s_before = nullptr;
QString *RecogViewGuiDataProject::s_project = nullptr;
RecogDoc *RecogViewGuiDataProject::s_doc = nullptr;

TEST_F(RecogViewGuiDataProject, TheLastFieldHoldsTheRecordAndReadsBackEqual)
{
    const QByteArray file = readAllOf(*s_project);
    const QByteArray want = stateBytes();
    ASSERT_GT(file.size(), want.size());
    EXPECT_EQ(file.right(want.size()).toHex(' ').toStdString(), want.toHex(' ').toStdString());

    QString error;
    const std::unique_ptr<RecogDoc> doc = open(*s_project, error);
    ASSERT_TRUE(doc) << error.toStdString();
    ASSERT_EQ(doc->userData().userType(), qMetaTypeId<RecogViewGuiData>());
    EXPECT_TRUE(qvariant_cast<RecogViewGuiData>(doc->userData()) == someState());

    // A project written before the views stored their state opens without one.
    const std::unique_ptr<RecogDoc> before = open(*s_before, error);
    ASSERT_TRUE(before) << error.toStdString();
    EXPECT_FALSE(before->userData().isValid());
}

struct DamagedState
{
    const char *name;
    // Offset of the patched int32 from the end of the file (-1: cut the
    // file's last 5 bytes instead).
    int fromEnd;
    qint32 value;
    const char *message;
};

void PrintTo(const DamagedState &c, std::ostream *os) { *os << c.name; }

class RecogViewGuiDataProjectDamaged : public RecogViewGuiDataProject,
                                       public ::testing::WithParamInterface<DamagedState>
{};

TEST_P(RecogViewGuiDataProjectDamaged, FailsWithTheProjectReadersMessage)
{
    const DamagedState &c = GetParam();
    QByteArray bytes = readAllOf(*s_project);
    const int recordAt = bytes.size() - stateBytes().size() + 26;
    if (c.fromEnd < 0)
        bytes.chop(5);
    else
        qToLittleEndian(c.value, bytes.data() + (c.fromEnd == 0 ? recordAt : bytes.size() - c.fromEnd));
    const QString path = *s_dir + "/damaged.vltmr";
    ASSERT_TRUE(writeAllTo(path, bytes));
    QString error;
    EXPECT_FALSE(open(path, error));
    EXPECT_TRUE(error.contains(QString::fromUtf8(c.message))) << error.toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RecogViewGuiDataProjectDamaged,
    ::testing::Values(DamagedState{"Truncated", -1, 0, "Die Datei ist unvollständig oder beschädigt."},
                      // The scroll positions' count (five doubles before the end).
                      DamagedState{"HugeCount", 44, 0x7fffffff, "Die Datei ist unvollständig oder beschädigt."},
                      DamagedState{"NewerRecord", 0, 2,
                                   "Die Datei wurde mit einer neueren Programmversion erstellt."}),
    [](const ::testing::TestParamInfo<DamagedState> &i) { return std::string(i.param.name); });

// The headless tool registers no GUI type: it opens the project without the
// view state.
TEST_F(RecogViewGuiDataProject, TheHeadlessToolOpensTheProject)
{
    QProcess p;
    p.start(MARISCO_ANALYZE, {"--json", *s_project});
    ASSERT_TRUE(p.waitForFinished(300000));
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
}

} // namespace

#include "test_AbstractView.moc"
