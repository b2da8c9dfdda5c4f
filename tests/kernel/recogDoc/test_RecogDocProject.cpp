// The project file of a recognition document: its byte layout against
// hand-written bytes, a saved and reopened project against the saved one, a
// failed write that keeps the old project, and damaged projects (truncated,
// patched fields, flipped bytes) that fail with a message.
#include "kernel/recogDoc/RecogDoc.h"
#include "kernel/recogDoc/RecogEditor.h"

#include "SerArchive.h"
#include "wave/CToneCarpet.h"
#include "wave/CWaveSpectrum.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QtEndian>

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "ArchiveSupport.h"
#include "DocTestSupport.h"
#include "NewProject.h"
#include "StaviraTestScores.h"
#include "TestSupport.h"

using namespace testing::marisco;
using staviratest::FileSizeLimit;
using staviratest::readAll;
using staviratest::writeAll;

namespace {

// Hand-written little-endian pieces of the layout.
QByteArray le32(qint32 v)
{
    // The buffer has its full four bytes before the value is written, so the piece is four bytes
    // wide for any value and any host byte order: le32(1234) gives D2 04 00 00. The offsets in the
    // damage test count on that width.
    QByteArray b(4, 0);
    qToLittleEndian(v, b.data());
    return b;
}
QByteArray leDouble(double v)
{
    // Copying the bits into an integer keeps them unchanged, so a NaN or an infinity reaches the
    // file exactly as given, and the byte order is settled on an integer rather than on a double.
    quint64 u = 0;
    std::memcpy(&u, &v, 8);
    QByteArray b(8, 0);
    qToLittleEndian(u, b.data());
    return b;
}
QByteArray byte(bool v)
{
    // A bool takes one byte, not four, which is why the offset sums further down contain a lone 1.
    return QByteArray(1, v ? 1 : 0);
}
// quint32 byte length, then UTF-16LE.
QByteArray utf16(const QString &s)
{
    // The length counts bytes, not characters, hence the factor two: "ab" becomes 04 00 00 00 61
    // 00 62 00. An empty and a null string both give four zero bytes and nothing after them.
    QByteArray b = le32(s.size() * 2);
    for (QChar c : s) {
        b.append(char(c.unicode() & 0xff));
        b.append(char(c.unicode() >> 8));
    }
    return b;
}

// A written form of the quantised voices for comparing.
QStringList quantText(const QuantVoices &qv)
{
    // Each element becomes one line of voice, start, duration, flags and then step:alteration for
    // its notes. A start of 1/4, a duration of 1/8, flags 0 and one note of step 3 raised by 1 in
    // voice 0 read "0 1/4 1/8 0 3:1". Starts and elements are parallel lists read with the same
    // index, and a failing comparison prints these lines.
    QStringList lines;
    for (int v = 0; v < qv.voiceCount(); ++v)
        for (size_t i = 0; i < qv.elements(v).size(); ++i) {
            const QuantElem &e = qv.elements(v)[i];
            QString line = QString("%1 %2/%3 %4/%5 %6")
                               .arg(v)
                               .arg(qv.starts(v)[i].numerator())
                               .arg(qv.starts(v)[i].denominator())
                               .arg(e.duration().numerator())
                               .arg(e.duration().denominator())
                               .arg(e.flags);
            for (const QuantNote &n : e.notes)
                line += QString(" %1:%2").arg(n.step).arg(n.alteration);
            lines << line;
        }
    return lines;
}

// Fixture that builds one recognised document and one saved project for the whole suite. The tests
// share both, so a test that damages or rewrites a project works on a copy under its own file name
// and leaves s_project as it is.
class RecogDocProject : public ::testing::Test
{
protected:
    // Fatal assertions are not used here; a failed step leaves s_doc null or s_project empty
    // instead, and SetUp turns that into a failure of each test.
    static void SetUpTestSuite()
    {
        s_dir = new QString(makeTempDir("recogdoc-project"));
        s_recording = new QString(twoVoiceRecording(*s_dir));
        QString error;
        // The suite takes ownership through release() and gives the document back in
        // TearDownTestSuite. Without a recording no document is made.
        if (!s_recording->isEmpty())
            s_doc = newProject(*s_recording, &error).release();
        s_project = new QString(*s_dir + "/song.vltmr");
        if (s_doc) {
            // Two different values other than zero, so that swapped or unsaved positions would
            // show. Both are exact in binary and can be compared without tolerance. They must be
            // set before the save, because the tail of the file is checked against them.
            s_doc->setPlayCursor(1.25);
            s_doc->setPlayStart(0.5);
            if (!s_doc->save(*s_project, error))
                s_project->clear();
        }
    }
    static void TearDownTestSuite()
    {
        delete s_doc;
        delete s_dir;
        delete s_recording;
        delete s_project;
        s_doc = nullptr;
    }
    void SetUp() override
    {
        // Stops the test before its body dereferences the document or reads from an empty path,
        // whatever went wrong while the suite was set up.
        ASSERT_TRUE(s_doc);
        ASSERT_FALSE(s_project->isEmpty());
    }

    // Reads the project through a kernel without answers.
    static std::unique_ptr<RecogDoc> open(const QString &path, QString &error)
    {
        // A fresh document is used for each load, so nothing from an earlier read can pass for
        // loaded data. On failure the caller gets null and the text in error.
        auto doc = std::make_unique<RecogDoc>();
        if (!doc->load(path, error))
            return nullptr;
        return doc;
    }

    static QString *s_dir;
    static QString *s_recording;
    static QString *s_project;
    static RecogDoc *s_doc;
};
QString *RecogDocProject::s_dir = nullptr;
QString *RecogDocProject::s_recording = nullptr;
QString *RecogDocProject::s_project = nullptr;
RecogDoc *RecogDocProject::s_doc = nullptr;

TEST_F(RecogDocProject, FieldsOneToThirtyAndTheTailAreTheLayout)
{
    const QByteArray file = readAll(*s_project);
    const RecogContentInfo &ci = s_doc->contentInfo();
    const RecogContentInfo::Analysis &an = ci.analysis;
    const QFileInfo rec(*s_recording);
    QByteArray head;
    // The expected head is put together from literals and from values of the live document, in
    // file order. The same order and widths underlie the offsets in
    // DamagedProjectsFailWithAMessage, so a change of layout has to be made in both tests.
    head += QByteArray::fromHex("55FDAB30"); // magic 816577877
    head += le32(1) + le32(1) + byte(true) + le32(1);
    // The third string is empty and must still take up its four length bytes, otherwise all later
    // fields would shift.
    head += utf16(rec.fileName()) + utf16(rec.absolutePath()) + utf16(QString()) + utf16(ci.audio.md5);
    head += le32(1) + le32(ci.audio.numSamples) + le32(44100) + byte(false);
    // The analysed range is inclusive: it starts at sample 0 and ends at numSamples - 1.
    head += le32(1) + le32(0) + le32(ci.audio.numSamples - 1) + le32(0) + le32(1);
    head += leDouble(0.1) + leDouble(100.0) + leDouble(10000.0) + le32(an.frameCount) + le32(an.binCount);
    head += le32(1) + le32(s_doc->frameCount()) + leDouble(s_doc->duration());
    head += le32(21) + le32(108) + le32(88) + leDouble(s_doc->stdPitchFrq());
    // The head is only a prefix, with the records following it. The size check comes first because
    // left() returns fewer bytes without complaint when the file is short.
    ASSERT_GT(file.size(), head.size());
    // Hex text makes a mismatch readable in the test output, where raw bytes would not be.
    EXPECT_EQ(file.left(head.size()).toHex().toStdString(), head.toHex().toStdString());
    EXPECT_EQ(ci.audio.md5.size(), 32);

    // Play cursor and start, then an invalid QVariant: no view stored one.
    const QByteArray tail = leDouble(1.25) + leDouble(0.5) + QByteArray::fromHex("0000000001");
    // The tail is 8 + 8 + 5 = 21 bytes, counted from the end because the records before it vary in
    // length. The clamping test uses the same 21.
    EXPECT_EQ(file.right(tail.size()).toHex().toStdString(), tail.toHex().toStdString());
}

TEST_F(RecogDocProject, AReopenedProjectEqualsTheSavedOne)
{
    QString error;
    const std::unique_ptr<RecogDoc> doc = open(*s_project, error);
    ASSERT_TRUE(doc) << error.toStdString();
    // The tables are compared through their archive bytes, so whatever the archive stores takes
    // part without being listed here. savedTones is kept for the second comparison after the
    // finishing run.
    RecogToneTable savedTones = s_doc->toneTable(), readTones = doc->toneTable();
    EXPECT_EQ(storeArchive(readTones), storeArchive(savedTones));
    EXPECT_EQ(quantText(doc->quantVoices()), quantText(s_doc->quantVoices()));
    // Two empty lists would be equal too, so this makes sure the comparison above had something to
    // compare.
    EXPECT_FALSE(quantText(doc->quantVoices()).isEmpty());
    BeatTab savedBeats = s_doc->beatTab(), readBeats = doc->beatTab();
    EXPECT_EQ(storeArchive(readBeats), storeArchive(savedBeats));
    VoiceTable savedVoices = s_doc->voiceTable(), readVoices = doc->voiceTable();
    EXPECT_EQ(storeArchive(readVoices), storeArchive(savedVoices));
    EXPECT_TRUE(doc->exportSettings() == s_doc->exportSettings());
    EXPECT_TRUE(doc->toneTable().key == s_doc->toneTable().key);
    EXPECT_EQ(doc->stdPitchFrq(), s_doc->stdPitchFrq());
    EXPECT_EQ(doc->playCursor(), 1.25);
    EXPECT_EQ(doc->playStart(), 0.5);
    EXPECT_EQ(doc->frameCount(), s_doc->frameCount());
    EXPECT_EQ(doc->duration(), s_doc->duration());
    EXPECT_EQ(doc->spectrum(0)->numFrqs(), s_doc->spectrum(0)->numFrqs());
    EXPECT_EQ(doc->toneCarpet().numSamples(), doc->frameCount());
    EXPECT_FALSE(doc->isModified());
    EXPECT_TRUE(doc->contentInfo().accepted);

    // A finishing run on the reopened project finds the stored tones again.
    doc->editor()->finishAndWait();
    // The table has to be fetched again after the run; readTones is a copy from before it and
    // would prove nothing.
    RecogToneTable refinished = doc->toneTable();
    EXPECT_EQ(storeArchive(refinished), storeArchive(savedTones));
    EXPECT_EQ(quantText(doc->quantVoices()), quantText(s_doc->quantVoices()));
}

TEST_F(RecogDocProject, AFailedWriteKeepsThePreviousProject)
{
    const QString path = *s_dir + "/kept.vltmr";
    QString error;
    ASSERT_TRUE(s_doc->save(path, error)) << error.toStdString();
    // These bytes are the reference for the failed write below, and their size sets the limit.
    const QByteArray before = readAll(path);
    {
        // Half the size lets the write begin and then break off in the middle. The inner block
        // ends the limit's lifetime before the files are examined.
        FileSizeLimit full(before.size() / 2);
        ASSERT_TRUE(full.ok());
        EXPECT_FALSE(s_doc->save(path, error));
    }
    EXPECT_TRUE(error.startsWith("Fehler beim Speichern von Datei '" + path + "': ")) << error.toStdString();
    // Byte equality shows that the failed save neither cut short nor partly replaced the project
    // that was there.
    EXPECT_EQ(readAll(path), before);
    // Nothing but the project lies in the folder.
    EXPECT_FALSE(QFileInfo(*s_dir + "/kept.vltmr.tmp").exists());

    // A second kind of failure: here the target cannot even be opened, since its folder does not
    // exist.
    EXPECT_FALSE(s_doc->save(*s_dir + "/missing-folder/x.vltmr", error));
    EXPECT_TRUE(error.startsWith("Fehler beim Speichern von Datei")) << error.toStdString();
}

TEST_F(RecogDocProject, ANewDocumentIsNoProject)
{
    RecogDoc doc;
    QString error;
    // A document that was filled neither from a recording nor from a project refuses to be saved,
    // and the refusal must come before any file is created.
    EXPECT_FALSE(doc.save(*s_dir + "/special.vltmr", error));
    EXPECT_EQ(error.toStdString(), "Es liegt eine spezielle (alte) Datei vor, die nicht gespeichert werden kann.");
    EXPECT_FALSE(QFileInfo(*s_dir + "/special.vltmr").exists());
}

// A patched field at a byte offset of the project, and the message's end.
struct Patch
{
    const char *name;
    // Counted in bytes from the start of the file. The new bytes have the width of the field they
    // cover, so the file keeps its size and the other fields stay in place.
    int offset;
    QByteArray bytes;
    // Looked for anywhere in the error text, since the load puts the file name in front of it.
    const char *message;
};

const char *const DAMAGED = "Die Datei ist unvollständig oder beschädigt.";

TEST_F(RecogDocProject, DamagedProjectsFailWithAMessage)
{
    const QByteArray good = readAll(*s_project);
    const RecogContentInfo &ci = s_doc->contentInfo();
    // Where field 10 (channels) begins: after the four strings.
    const int strings = 4 + 4 + 4 + 1 + 4 + 4 * 4 + 2 * (ci.audio.fileName.size() + ci.audio.absDir.size() +
                                                         ci.audio.relDir.size() + ci.audio.md5.size());
    // The sum has 17 bytes of fixed fields, four length words of 4 bytes and two bytes per
    // character. It depends on the path of the temporary folder and so cannot be a constant.
    const int f10 = strings;
    // Channels, sample count, sample rate, a one-byte flag and one more integer make 17 bytes; the
    // later steps are four integers (16), three doubles (24) and two integers (8).
    const int f15 = f10 + 4 + 4 + 4 + 1 + 4;
    const int f19 = f15 + 16;
    const int f22 = f19 + 24;
    const int f24 = f22 + 8;
    const double nan = std::nan("");
    // Some rows break a field on its own, such as a NaN or a rate of 0. Others hold a plausible
    // number that contradicts another field: one bin more, one document frame less or twice the
    // duration must be refused as well.
    const Patch patches[] = {
        {"magic", 0, le32(1234), "Unbekanntes Dateiformat."},
        {"document version 2", 4, le32(2), "neueren Programmversion"},
        {"channels 3", f10, le32(3), DAMAGED},
        {"sample rate 0", f10 + 8, le32(0), DAMAGED},
        {"first after last", f15, le32(ci.analysis.lastSample), DAMAGED},
        {"karaoke 2", f15 + 8, le32(2), DAMAGED},
        {"two spectrum channels", f15 + 12, le32(2), DAMAGED},
        {"window NaN", f19, leDouble(nan), DAMAGED},
        {"window huge", f19, leDouble(1e9), DAMAGED},
        {"frame rate 0", f19 + 8, leDouble(0.0), DAMAGED},
        {"frame rate infinite", f19 + 8, leDouble(INFINITY), DAMAGED},
        {"max frequency NaN", f19 + 16, leDouble(nan), DAMAGED},
        {"frame count huge", f22, le32(0x7fffffff), DAMAGED},
        {"bin count", f22 + 4, le32(ci.analysis.binCount + 1), DAMAGED},
        {"document frame count", f24 + 4, le32(s_doc->frameCount() - 1), DAMAGED},
        {"duration", f24 + 8, leDouble(s_doc->duration() * 2), DAMAGED},
        {"lowest pitch", f24 + 16, le32(20), DAMAGED},
        {"highest pitch", f24 + 20, le32(109), DAMAGED},
        {"keys", f24 + 24, le32(87), DAMAGED},
        {"standard pitch NaN", f24 + 28, leDouble(nan), DAMAGED},
        {"standard pitch negative", f24 + 28, leDouble(-440.0), DAMAGED},
    };
    for (const Patch &p : patches) {
        // Each row starts from the intact bytes, so exactly one field is wrong and the error
        // belongs to it.
        QByteArray bytes = good;
        bytes.replace(p.offset, p.bytes.size(), p.bytes);
        const QString path = *s_dir + "/patched.vltmr";
        ASSERT_TRUE(writeAll(path, bytes));
        QString error;
        EXPECT_FALSE(open(path, error)) << p.name;
        EXPECT_TRUE(error.startsWith("Fehler beim Öffnen von Datei '" + path + "': ")) << p.name;
        EXPECT_TRUE(error.contains(QString::fromUtf8(p.message))) << p.name << ": " << error.toStdString();
    }
}

TEST_F(RecogDocProject, ATruncatedProjectFailsAtEveryLength)
{
    const QByteArray good = readAll(*s_project);
    const QString path = *s_dir + "/truncated.vltmr";
    // Every length of the head, then steps through the records, and the last bytes.
    std::vector<int> lengths;
    // The dense part covers cuts inside the fixed fields and the strings, where each length may
    // end in a different read.
    for (int n = 0; n < 200; ++n)
        lengths.push_back(n);
    // The step gives roughly 97 cuts whatever the project's size, and max() keeps it from becoming
    // 0, which would loop forever on a tiny file.
    for (int n = 200; n < good.size(); n += std::max(1, good.size() / 97))
        lengths.push_back(n);
    // The last 30 bytes include the 21-byte tail, so a file that lacks just one byte of the view
    // state is tried too. The full length is left out, as that one must open.
    for (int n = good.size() - 30; n < good.size(); ++n)
        lengths.push_back(n);
    for (int n : lengths) {
        ASSERT_TRUE(writeAll(path, good.left(n)));
        QString error;
        EXPECT_FALSE(open(path, error)) << n;
        EXPECT_TRUE(error.startsWith("Fehler beim Öffnen von Datei")) << n << ": " << error.toStdString();
    }
}

TEST_F(RecogDocProject, FlippedBytesNeverEndTheProgram)
{
    const QByteArray good = readAll(*s_project);
    const QString path = *s_dir + "/flipped.vltmr";
    // The fixed seed makes the damage the same in each run, so a failing round can be repeated.
    QRandomGenerator rng(24);
    int opened = 0;
    for (int round = 0; round < 40; ++round) {
        QByteArray bytes = good;
        for (int k = 0; k < 4; ++k) {
            const int at = int(rng.bounded(quint32(bytes.size())));
            // Flips one bit out of eight. Four draws may hit the same bit twice and undo each
            // other, which does no harm here.
            bytes[at] = char(bytes[at] ^ char(1 << rng.bounded(8)));
        }
        ASSERT_TRUE(writeAll(path, bytes));
        QString error;
        const std::unique_ptr<RecogDoc> doc = open(path, error);
        if (doc) {
            // Damage may fall on bytes that no check can tell from good ones, so opening is
            // allowed. The document must then still agree with itself in cursor and voice count.
            ++opened;
            EXPECT_LE(doc->playCursor(), doc->duration());
            EXPECT_EQ(doc->numVoices(), doc->toneTable().voiceCount());
        } else {
            EXPECT_FALSE(error.isEmpty());
        }
    }
    // The number is reported and not asserted, because it depends on where the random bits fall.
    RecordProperty("opened", opened);
}

TEST_F(RecogDocProject, ANewerToneTableGivesTheNewerVersionText)
{
    // The tone table's version field follows the voice table: find it by
    // storing the records before it.
    RecogDoc &doc = *s_doc;
    QByteArray good = readAll(*s_project);
    RecogToneTable tones = doc.toneTable();
    const QByteArray toneBytes = storeArchive(tones);
    // The tone table's archive bytes are searched for in the file, which finds the record without
    // adding up the variable lengths before it.
    const int at = good.indexOf(toneBytes);
    // A missing match gives -1, and 0 is ruled out because the file begins with the magic number.
    ASSERT_GT(at, 0);
    // The version is the first field of the record, so only its four bytes change from 1 to 2 and
    // the rest stays readable.
    good.replace(at, 4, le32(2));
    const QString path = *s_dir + "/newer.vltmr";
    ASSERT_TRUE(writeAll(path, good));
    QString error;
    EXPECT_FALSE(open(path, error));
    EXPECT_TRUE(error.contains("Die Datei wurde mit einer neueren Programmversion erstellt.")) << error.toStdString();
}

TEST_F(RecogDocProject, PlayPositionsOutsideTheRecordingAreClamped)
{
    QByteArray bytes = readAll(*s_project);
    // Two doubles and the five bytes of the empty view state, 8 + 8 + 5.
    const int tail = bytes.size() - 21;
    const struct
    {
        double cursor, start, wantCursor, wantStart;
    } rows[] = {{-5.0, 1e9, 0.0, s_doc->duration()}, {std::nan(""), INFINITY, 0.0, s_doc->duration()}};
    for (const auto &r : rows) {
        // Only the 16 bytes of the two doubles are replaced, so the same buffer serves both rows.
        // In the rows -5 and NaN become 0, while 1e9 and infinity become the duration.
        bytes.replace(tail, 16, leDouble(r.cursor) + leDouble(r.start));
        const QString path = *s_dir + "/clamped.vltmr";
        ASSERT_TRUE(writeAll(path, bytes));
        QString error;
        const std::unique_ptr<RecogDoc> doc = open(path, error);
        ASSERT_TRUE(doc) << error.toStdString();
        EXPECT_EQ(doc->playCursor(), r.wantCursor);
        EXPECT_EQ(doc->playStart(), r.wantStart);
    }
}

TEST_F(RecogDocProject, AnUnknownViewStateReadsAsNone)
{
    QByteArray bytes = readAll(*s_project);
    // Takes off the invalid QVariant, five bytes long, so that another view state can stand in its
    // place.
    bytes.chop(5);
    // A QVariant of a user type nobody registered here (type id User, 1024,
    // then its name), with its data.
    QByteArray view = le32(1024) + QByteArray(1, 0);
    const QByteArray name("RecogViewGuiData");
    // The stored name length includes the closing zero byte: 16 characters give 17. The five bytes
    // after it are the value's data, which no registered type can read.
    view += le32(name.size() + 1) + name + QByteArray(1, 0) + QByteArray::fromHex("0100000007");
    const QString path = *s_dir + "/view.vltmr";
    ASSERT_TRUE(writeAll(path, bytes + view));
    QString error;
    const std::unique_ptr<RecogDoc> doc = open(path, error);
    ASSERT_TRUE(doc) << error.toStdString();
    // The view state is optional, so one that cannot be read must not make the whole project fail.
    EXPECT_FALSE(doc->userData().isValid());
}

} // namespace
