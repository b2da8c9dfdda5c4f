// The new-project dialog on content records as a document hands them over:
// its form, the section typed as times with its marks, the singing choices,
// the example hint, the help requests and how it ends.
#include "gui/CreateRecogDocDlg.h"

#include "gui/HelpRequests.h"
#include "kernel/DocManager.h"
#include "kernel/Kernel.h"
#include "kernel/recogDoc/RecogContentInfo.h"
#include "vltHelper/TipHelpField.h"

#include "AppStatics.h"
#include "Rounding.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <gtest/gtest.h>

#include "TestSupport.h"

namespace {

// A record as the document fills it before asking: accepted, the recording's
// format, its whole length as the area. numChannels arrives as 2 so that the
// dialog's 1 shows.
RecogContentInfo contentRecord(int channels, qint32 numSamples, qint32 sampleRate = 44100)
{
    // Starts with accepted already true, so a test that expects false afterwards proves that the
    // dialog cleared it.
    RecogContentInfo info;
    info.accepted = true;
    info.audio.fileName = "take.wav";
    info.audio.absDir = "/nowhere";
    info.audio.channels = channels;
    info.audio.numSamples = numSamples;
    info.audio.sampleRate = sampleRate;
    info.analysis.firstSample = 0;
    // The last sample is an inclusive index, so a record with 0 samples starts with the area 0 to
    // -1, which the empty-recording case relies on.
    info.analysis.lastSample = numSamples - 1;
    info.analysis.numChannels = 2;
    return info;
}

// Looks a widget up by object name and type through the dialog's whole widget tree. Either one
// being different gives null, and the failure message then carries the name that was asked for.
template <typename T>
T *child(QWidget *dialog, const char *name)
{
    T *w = dialog->findChild<T *>(name);
    EXPECT_TRUE(w) << name;
    return w;
}

class DialogProbe
{
public:
    // The dialog works on the caller's record, not on a copy: the tests read their results from
    // info while the dialog is still open. Declare the record before the probe so that it outlives
    // the dialog.
    explicit DialogProbe(RecogContentInfo &info) : dlg(&info) {}

    QLineEdit *ed(int i) { return child<QLineEdit>(&dlg, i == 0 ? "edAreaTime0" : "edAreaTime1"); }
    QRadioButton *rb(const char *name) { return child<QRadioButton>(&dlg, name); }
    QCheckBox *singing() { return child<QCheckBox>(&dlg, "chkSinging"); }
    QPushButton *ok() { return child<QDialogButtonBox>(&dlg, "buBox")->button(QDialogButtonBox::Ok); }
    // An edit without a mark must have an empty style sheet of its own, because any text in it
    // counts as a mark here.
    bool marked(int i) { return !ed(i)->styleSheet().isEmpty(); }
    // Replaces an edit's text as a user does: select all, type.
    void type(int i, const QString &text)
    {
        // With everything selected, the first key replaces the old text. An empty text would send
        // no key at all, so Delete has to clear the edit in that case.
        ed(i)->selectAll();
        if (text.isEmpty())
            QTest::keyClick(ed(i), Qt::Key_Delete);
        else
            QTest::keyClicks(ed(i), text);
    }
    void section(const QString &from, const QString &to)
    {
        // The edits are disabled while the whole recording is chosen, so the section button must
        // come before any typing. The start is typed before the end, and is therefore judged
        // against the end that is still displayed.
        rb("rbAreaSection")->click();
        type(0, from);
        type(1, to);
    }

    CreateRecogDocDlg dlg;
};

TEST(CreateRecogDocDlg, FormHasItsTextsOrderAndStartValues)
{
    // 44100 * 75 samples are 75 seconds, which the end edit has to show as 1:15.
    RecogContentInfo info = contentRecord(2, 44100 * 75);
    DialogProbe p(info);
    EXPECT_EQ(p.dlg.objectName(), "CreateRecogDocDlg");
    EXPECT_EQ(p.dlg.windowTitle(), "Neues Projekt aus Audio-Datei");
    EXPECT_EQ(p.rb("rbAreaComplete")->text(), "&Komplett");
    EXPECT_EQ(p.rb("rbAreaSection")->text(), "&Ausschnitt:");
    EXPECT_EQ(p.singing()->text(), "Die Aufnahme enthält &Gesang");
    EXPECT_EQ(p.rb("rbModeKaraoke")->text(), "Nur &Begleitung erkennen (empfohlen)");
    EXPECT_EQ(p.rb("rbModeNormal")->text(), "Gesang &und Begleitung erkennen");
    EXPECT_EQ(child<QLabel>(&p.dlg, "lbExampleHintSinging")->text(), "↓ Tipp: Bei diesem Beispiel ankreuzen!");
    EXPECT_TRUE(child<QLabel>(&p.dlg, "lbMode")->text().contains("href='help:///useSpleeter'"));
    auto *karaokeHelp = child<VltHelper::TipHelpField>(&p.dlg, "hfModeKaraoke");
    auto *normalHelp = child<VltHelper::TipHelpField>(&p.dlg, "hfModeNormal");
    EXPECT_TRUE(karaokeHelp->helpText().startsWith("<p>Der Gesang wird mittels üblicher <b>Karaoke-Technik</b>"));
    EXPECT_TRUE(normalHelp->helpText().endsWith("für spätere Versionen des Programms geplant.</p>"));
    EXPECT_GE(karaokeHelp->minimumSize().width(), 16);
    auto *box = child<QDialogButtonBox>(&p.dlg, "buBox");
    EXPECT_EQ(box->standardButtons(), QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Help);
    EXPECT_EQ(box->button(QDialogButtonBox::Help)->shortcut(), QKeySequence(QKeySequence::HelpContents));

    // Tab order, among the listed controls.
    const QStringList order = {"rbAreaComplete", "rbAreaSection", "edAreaTime0", "edAreaTime1",
                               "chkSinging",     "rbModeKaraoke", "rbModeNormal"};
    // The focus chain is a ring that also holds widgets not in the list, so the walk collects only
    // listed names, each at its first appearance. It stops when all are found; the limit of 100
    // steps ends it if a name is missing.
    QStringList seen;
    QWidget *w = p.rb("rbAreaComplete");
    for (int i = 0; i < 100 && seen.size() < order.size(); ++i, w = w->nextInFocusChain())
        if (order.contains(w->objectName()) && !seen.contains(w->objectName()))
            seen << w->objectName();
    EXPECT_EQ(seen, order);

    // Whole recording, shown as times; the edits sized for "00:00:00".
    EXPECT_TRUE(p.rb("rbAreaComplete")->isChecked());
    EXPECT_EQ(p.ed(0)->text(), "0:00");
    EXPECT_EQ(p.ed(1)->text(), "1:15");
    // The width is measured with the edit's own font, so the expectation holds on any platform
    // font.
    const int width = roundQt(1.5 * QFontMetrics(p.ed(0)->font()).horizontalAdvance("00:00:00"));
    for (int i : {0, 1}) {
        EXPECT_EQ(p.ed(i)->minimumWidth(), width);
        EXPECT_EQ(p.ed(i)->maximumWidth(), width);
        EXPECT_FALSE(p.ed(i)->isEnabled());
    }
    EXPECT_TRUE(p.ok()->isEnabled());
    EXPECT_EQ(info.analysis.firstSample, 0);
    EXPECT_EQ(info.analysis.lastSample, 44100 * 75 - 1);
    // The record came in with 2, so this shows that opening the dialog already writes to the
    // record, before any click.
    EXPECT_EQ(info.analysis.numChannels, 1);
    // Stereo preselects the karaoke mode, yet 0 is stored because singing is not checked.
    EXPECT_EQ(info.analysis.karaoke, 0);
    EXPECT_FALSE(info.audio.singing);
    // The dialog is never shown in this test, so isVisible would be false for every child.
    // isHidden tells whether the widget itself was hidden.
    EXPECT_TRUE(child<QWidget>(&p.dlg, "wiSinging")->isHidden());
}

TEST(CreateRecogDocDlg, LengthFromOneHourOnShowsHours)
{
    // 3725 seconds are 1 hour, 2 minutes and 5 seconds. The rate of 22050 makes sure that the
    // length is computed with the record's rate: at 44100 the same samples would last only half as
    // long.
    RecogContentInfo info = contentRecord(1, 22050 * 3725, 22050);
    DialogProbe p(info);
    EXPECT_EQ(p.ed(1)->text(), "1:02:05");
}

// One channel leaves no choice of mode, two preselect karaoke, and four allow the choice but start
// with the normal mode.
struct ChannelCase
{
    int channels;
    bool karaokePreselected;
    bool modesEnabled;
};

class CreateRecogDocDlgChannels : public ::testing::TestWithParam<ChannelCase>
{};

TEST_P(CreateRecogDocDlgChannels, PreselectsKaraokeForStereoAndEnablesModesAboveOneChannel)
{
    const ChannelCase c = GetParam();
    RecogContentInfo info = contentRecord(c.channels, 44100);
    DialogProbe p(info);
    EXPECT_EQ(p.rb("rbModeKaraoke")->isChecked(), c.karaokePreselected);
    EXPECT_EQ(p.rb("rbModeNormal")->isChecked(), !c.karaokePreselected);
    EXPECT_EQ(p.rb("rbModeKaraoke")->isEnabled(), c.modesEnabled);
    EXPECT_EQ(p.rb("rbModeNormal")->isEnabled(), c.modesEnabled);
    EXPECT_EQ(child<QLabel>(&p.dlg, "lbMode")->isEnabled(), c.modesEnabled);

    // With singing checked, karaoke is stored exactly when its mode is the choice.
    p.singing()->click();
    EXPECT_TRUE(info.audio.singing);
    EXPECT_FALSE(child<QWidget>(&p.dlg, "wiSinging")->isHidden());
    // For one channel this must be 0 even with singing checked, as the normal mode is the one
    // selected.
    EXPECT_EQ(info.analysis.karaoke, c.karaokePreselected ? 1 : 0);
    EXPECT_EQ(info.analysis.numChannels, 1);
}

INSTANTIATE_TEST_SUITE_P(Channels, CreateRecogDocDlgChannels,
                         ::testing::Values(ChannelCase{1, false, false}, ChannelCase{2, true, true},
                                           ChannelCase{4, false, true}));

TEST(CreateRecogDocDlg, KaraokeOnlyWithSingingAndItsMode)
{
    RecogContentInfo info = contentRecord(2, 44100 * 5);
    DialogProbe p(info);
    p.singing()->click();
    EXPECT_EQ(info.analysis.karaoke, 1);
    p.rb("rbModeNormal")->click();
    EXPECT_EQ(info.analysis.karaoke, 0);
    p.rb("rbModeKaraoke")->click();
    EXPECT_EQ(info.analysis.karaoke, 1);
    // Unchecking singing hides the modes and stores no karaoke, though its button stays checked.
    p.singing()->click();
    EXPECT_TRUE(p.rb("rbModeKaraoke")->isChecked());
    EXPECT_TRUE(child<QWidget>(&p.dlg, "wiSinging")->isHidden());
    EXPECT_FALSE(info.audio.singing);
    EXPECT_EQ(info.analysis.karaoke, 0);
}

// One typed section with its outcome. An edit whose text is no time is marked alone; two readable
// times that form no valid range are both marked.
struct SectionCase
{
    // Becomes the test's name suffix, so it must be unique and consist of letters and digits.
    const char *name;
    qint32 numSamples;
    qint32 sampleRate;
    const char *from;
    const char *to;
    bool startMarked;
    bool endMarked;
    // What the record holds afterwards: with a mark, the last valid range
    // (the start is entered first, while the end still shows the length).
    qint64 first;
    qint64 last;
};

class CreateRecogDocDlgSection : public ::testing::TestWithParam<SectionCase>
{};

TEST_P(CreateRecogDocDlgSection, StoresValidRangesAndMarksTheBadEdits)
{
    const SectionCase c = GetParam();
    RecogContentInfo info = contentRecord(2, c.numSamples, c.sampleRate);
    DialogProbe p(info);
    p.rb("rbAreaSection")->click();
    // setText emits textChanged but not textEdited, so these cases need the dialog to react to the
    // former. Entering the start first matters: in the reversed case 0:20 is stored as 882000
    // while the end still shows 0:30, and it stays when 0:10 then makes the range invalid.
    p.ed(0)->setText(c.from);
    p.ed(1)->setText(c.to);
    EXPECT_EQ(p.ok()->isEnabled(), !c.startMarked && !c.endMarked);
    EXPECT_EQ(p.marked(0), c.startMarked);
    EXPECT_EQ(p.marked(1), c.endMarked);
    EXPECT_EQ(p.ed(0)->toolTip(), c.startMarked ? "Ungültige Eingabe" : "");
    EXPECT_EQ(p.ed(1)->toolTip(), c.endMarked ? "Ungültige Eingabe" : "");
    for (int i : {0, 1}) {
        if (p.marked(i)) {
            EXPECT_TRUE(p.ed(i)->styleSheet().contains("#ffffc8c8")) << p.ed(i)->styleSheet().toStdString();
        }
    }
    EXPECT_EQ(info.analysis.firstSample, c.first);
    // The two ends are stored as a pair: with "abc" as start, the valid end 0:20 is not stored
    // either, and the last sample stays that of the whole recording.
    EXPECT_EQ(info.analysis.lastSample, c.last);

    // Back to the whole recording: no marks, edits off, whole range stored.
    p.rb("rbAreaComplete")->click();
    EXPECT_FALSE(p.marked(0) || p.marked(1));
    EXPECT_TRUE(p.ed(0)->toolTip().isEmpty() && p.ed(1)->toolTip().isEmpty());
    EXPECT_FALSE(p.ed(0)->isEnabled() || p.ed(1)->isEnabled());
    // A recording without samples has no range to accept.
    EXPECT_EQ(p.ok()->isEnabled(), c.numSamples > 0);
    // With no samples the whole range is invalid too, so the first sample keeps its earlier value
    // and the last one remains -1.
    EXPECT_EQ(info.analysis.firstSample, c.numSamples > 0 ? 0 : c.first);
    EXPECT_EQ(info.analysis.lastSample, c.numSamples - 1);
}

TEST(CreateRecogDocDlg, TypedTimesTakeEffectAsTheUserTypes)
{
    // Real key presses are used here, so the dialog sees each intermediate text and not just the
    // finished time.
    RecogContentInfo info = contentRecord(1, 44100 * 30);
    DialogProbe p(info);
    p.section("0:10", "0:20");
    EXPECT_FALSE(p.marked(0) || p.marked(1));
    EXPECT_EQ(info.analysis.firstSample, 441000);
    EXPECT_EQ(info.analysis.lastSample, 926100);
    // Half-typed, the end is no time yet.
    p.ed(1)->selectAll();
    QTest::keyClicks(p.ed(1), "0:2");
    EXPECT_TRUE(p.marked(1));
    EXPECT_FALSE(p.ok()->isEnabled());
    // The cursor stands behind "0:2", so this key completes 0:25. The end second is included,
    // which gives 26 * 44100 = 1146600.
    QTest::keyClicks(p.ed(1), "5");
    EXPECT_FALSE(p.marked(1));
    EXPECT_EQ(info.analysis.lastSample, 26 * 44100);
}

// The largest 32-bit sample count, for checking times whose sample position no longer fits.
constexpr qint32 MAX_SAMPLES = 2147483647;
constexpr qint32 S30 = 44100 * 30;

// A typed end of 0:20 becomes 21 * 44100 = 926100, or the last sample if that is smaller. Equal
// times are refused although the included end second would leave samples between them. In the long
// recording 13:00:00 gives 2063880000, which still fits 32 bits, while 14:00:00 gives 50401 *
// 44100 = 2222684100 and is clamped to 2147483646.
INSTANTIATE_TEST_SUITE_P(
    Sections, CreateRecogDocDlgSection,
    ::testing::Values(
        // The end second is included: the end is the first sample of the next second.
        SectionCase{"TenToTwenty", S30, 44100, "0:10", "0:20", false, false, 441000, 926100},
        SectionCase{"EndClampedToLastSample", 44100 * 15, 44100, "0:10", "0:20", false, false, 441000, 44100 * 15 - 1},
        SectionCase{"StartAndEndBeyondTheEnd", 44100 * 15, 44100, "0:20", "0:30", true, true, 0, 44100 * 15 - 1},
        SectionCase{"Reversed", S30, 44100, "0:20", "0:10", true, true, 882000, S30 - 1},
        SectionCase{"Equal", S30, 44100, "0:10", "0:10", true, true, 441000, S30 - 1},
        SectionCase{"StartNoTime", S30, 44100, "abc", "0:20", true, false, 0, S30 - 1},
        SectionCase{"EndNoTime", S30, 44100, "0:05", "", false, true, 220500, S30 - 1},
        SectionCase{"HoursForm", S30, 44100, "0:00:01", "0:00:02", false, false, 44100, 132300},
        // Hours not below 24 are no time of day.
        SectionCase{"NinetyNineHours", S30, 44100, "0:01", "99:00:00", false, true, 44100, S30 - 1},
        // Typed hours times the rate leave the 32-bit range: clamped, never wrapped.
        SectionCase{"EndFarBeyond", S30, 44100, "0:10", "23:59:59", false, false, 441000, S30 - 1},
        SectionCase{"LongRecording", MAX_SAMPLES, 44100, "13:00:00", "14:00:00", false, false,
                    qint64(46800) * 44100, MAX_SAMPLES - 1},
        SectionCase{"EmptyRecording", 0, 44100, "0:00", "0:01", true, true, 0, -1}),
    [](const ::testing::TestParamInfo<SectionCase> &i) { return i.param.name; });

struct EndingCase
{
    const char *name;
    const char *from; // section typed first; null keeps the whole recording
    const char *to;
    int key;        // sent to the dialog; 0 clicks Cancel
    bool closes;    // the dialog is done
    // The flag is true from the start, so in the case that stays open it only shows that a refused
    // Return left the record alone.
    bool accepted;  // the record's flag afterwards
};

class CreateRecogDocDlgEnding : public ::testing::TestWithParam<EndingCase>
{};

TEST_P(CreateRecogDocDlgEnding, ReturnAcceptsOnlyValidRangesAndCancelsClearTheRecord)
{
    const EndingCase c = GetParam();
    RecogContentInfo info = contentRecord(2, 44100 * 5);
    DialogProbe p(info);
    // Needed because closing is judged by visibility, and a dialog never shown would always look
    // closed.
    p.dlg.show();
    if (c.from)
        p.section(c.from, c.to);
    if (c.key)
        QTest::keyClick(&p.dlg, Qt::Key(c.key));
    else
        child<QDialogButtonBox>(&p.dlg, "buBox")->button(QDialogButtonBox::Cancel)->click();
    EXPECT_EQ(p.dlg.isVisible(), !c.closes);
    EXPECT_EQ(info.accepted, c.accepted);
    if (c.closes) {
        // Checked only after closing, since a QDialog's result starts at 0, the same value as
        // Rejected, and says nothing while the dialog is open.
        EXPECT_EQ(p.dlg.result(), c.accepted ? QDialog::Accepted : QDialog::Rejected);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Endings, CreateRecogDocDlgEnding,
    ::testing::Values(EndingCase{"ReturnWhole", nullptr, nullptr, Qt::Key_Return, true, true},
                      EndingCase{"ReturnSection", "0:01", "0:02", Qt::Key_Return, true, true},
                      EndingCase{"ReturnReversedStaysOpen", "0:02", "0:01", Qt::Key_Return, false, true},
                      EndingCase{"Escape", nullptr, nullptr, Qt::Key_Escape, true, false},
                      EndingCase{"EscapeWithBadSection", "x", "0:01", Qt::Key_Escape, true, false},
                      EndingCase{"CancelButton", nullptr, nullptr, 0, true, false}),
    [](const ::testing::TestParamInfo<EndingCase> &i) { return i.param.name; });

class CreateRecogDocDlgHelp : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The handler is shared by the whole program and captures this fixture, so TearDown must
        // replace it before the fixture is destroyed.
        setHelpTargetHandler([this](const QString &target) { targets << target; });
    }
    void TearDown() override { setHelpTargetHandler({}); }
    QStringList targets;
};

TEST_F(CreateRecogDocDlgHelp, HelpButtonAndModeLinkOpenTheirTargets)
{
    // Two channels are needed: with one, the mode label is disabled and its link could not be
    // clicked.
    RecogContentInfo info = contentRecord(2, 44100 * 5);
    DialogProbe p(info);
    p.dlg.show();
    p.singing()->click();
    // Once the window is exposed its layout is done, so the label's size used for the click grid
    // below is the real one.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&p.dlg));
    child<QDialogButtonBox>(&p.dlg, "buBox")->button(QDialogButtonBox::Help)->click();
    EXPECT_EQ(targets, QStringList{"singing"});

    // Click along the text until the link answers: only the link opens anything.
    targets.clear();
    auto *label = child<QLabel>(&p.dlg, "lbMode");
    for (int y = 1; y < label->height() && targets.isEmpty(); y += 3)
        for (int x = 1; x < label->width() && targets.isEmpty(); x += 4)
            QTest::mouseClick(label, Qt::LeftButton, Qt::NoModifier, QPoint(x, y));
    EXPECT_EQ(targets, QStringList{"useSpleeter"});
}

struct HintCase
{
    const char *name;
    const char *dirUnderModule; // the recording's folder below the module folder
    const char *file;
    bool withKernel;
    bool hint;
};

class CreateRecogDocDlgExampleHint : public ::testing::TestWithParam<HintCase>
{};

TEST_P(CreateRecogDocDlgExampleHint, ShownOnlyForTheSingingExample)
{
    const HintCase c = GetParam();
    // The module folder is application-wide state, so it is saved here and put back at the end for
    // the tests that follow.
    const QString oldModuleDir = AppStatics::moduleDir();
    const QString moduleDir = testing::marisco::makeTempDir("hint");
    AppStatics::setModuleDir(moduleDir);
    {
        // Created after the module folder is set. The inner block destroys the dialog first and
        // then the kernel, both before the old folder returns.
        std::unique_ptr<Kernel> kernel(c.withKernel ? new Kernel : nullptr);
        RecogContentInfo info = contentRecord(2, 44100 * 5);
        info.audio.absDir = moduleDir + c.dirUnderModule;
        info.audio.fileName = c.file;
        DialogProbe p(info);
        EXPECT_EQ(!child<QLabel>(&p.dlg, "lbExampleHintSinging")->isHidden(), c.hint);
    }
    AppStatics::setModuleDir(oldModuleDir);
}

// Each case after the first changes one condition: the file name, the folder or the kernel. The
// hint needs all three.
INSTANTIATE_TEST_SUITE_P(Examples, CreateRecogDocDlgExampleHint,
                         ::testing::Values(HintCase{"SingingExample", "/examples", "song.mp3", true, true},
                                           HintCase{"OtherExample", "/examples", "spring.mp3", true, false},
                                           HintCase{"SameNameElsewhere", "/mine", "song.mp3", true, false},
                                           HintCase{"NoKernel", "/examples", "song.mp3", false, false}),
                         [](const ::testing::TestParamInfo<HintCase> &i) { return i.param.name; });

} // namespace
