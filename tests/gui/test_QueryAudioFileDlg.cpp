// The query for a project's missing or differing recording: what it shows,
// its two equal buttons, and the answer each way out writes.
#include "gui/QueryAudioFileDlg.h"

#include "kernel/recogDoc/RecogDocCom.h"
#include "vltHelper/TipHelpField.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>

namespace {

// Returned by value, so a test owns the record in a local declared before its dialog. The dialog
// gets that record's address and writes the answer into it, so the record has to outlive the
// dialog.
RecogDocComQueryAudioFile queryRecord(bool allowForce, const QString &details = "<p>Länge</p>")
{
    RecogDocComQueryAudioFile q;
    q.info = "<p>Die Audio-Datei <b>take.wav</b> wurde nicht gefunden.</p>";
    q.details = details;
    q.selectText = "Audio-Datei suchen...";
    q.allowForce = allowForce;
    // No way out is expected to write this value, so one that writes nothing fails the answer
    // check.
    q.answer = "UNSET";
    return q;
}

TEST(QueryAudioFileDlg, ShowsTheRecordAndSizesBothButtonsAlike)
{
    for (bool allowForce : {false, true}) {
        SCOPED_TRACE(allowForce);
        RecogDocComQueryAudioFile q = queryRecord(allowForce);
        QueryAudioFileDlg dlg(&q);
        EXPECT_EQ(dlg.windowTitle(), "Projekt laden");
        EXPECT_EQ(dlg.findChild<QLabel *>("lbInfo")->text(), q.info);
        EXPECT_TRUE(dlg.findChild<QLabel *>("lbInfo")->wordWrap());
        EXPECT_EQ(dlg.findChild<VltHelper::TipHelpField *>("hfDetails")->helpText(), q.details);
        auto *select = dlg.findChild<QPushButton *>("buSelect");
        auto *force = dlg.findChild<QPushButton *>("buForce");
        EXPECT_EQ(select->text(), "Audio-Datei suchen...");
        EXPECT_EQ(force->text(), "Datei trotzdem verwenden\n(Abweichungen in Kauf nehmen)");
        // The dialog is not shown in this test, so isVisible() would be false for both buttons.
        // isHidden() tells a button that was hidden itself from one merely waiting for its parent.
        EXPECT_EQ(force->isHidden(), !allowForce);
        EXPECT_EQ(dlg.findChild<QDialogButtonBox *>("buttonBox")->standardButtons(), QDialogButtonBox::Cancel);

        // One fixed size: at least 300 wide, 5 above the taller hint that counts.
        for (QPushButton *b : {select, force}) {
            EXPECT_EQ(b->minimumSize(), b->maximumSize());
            EXPECT_EQ(b->minimumSize(), select->minimumSize());
        }
        const QSize size = select->minimumSize();
        EXPECT_GE(size.width(), 300);
        // A hidden force button must not stretch the select button. With hints of 24 and 40, both
        // buttons become 45 high when force is allowed, and 29 when it is not.
        const int tallest = allowForce ? std::max(select->sizeHint().height(), force->sizeHint().height())
                                       : select->sizeHint().height();
        // The hint of a fixed-size button is still its text's hint.
        EXPECT_EQ(size.height(), tallest + 5);
        // The two-line force text makes its button taller than the select button's hint.
        if (allowForce) {
            EXPECT_GT(size.height(), select->sizeHint().height() + 5);
        }
    }
}

TEST(QueryAudioFileDlg, EmptyDetailsHideTheHelpField)
{
    RecogDocComQueryAudioFile q = queryRecord(false, QString());
    QueryAudioFileDlg dlg(&q);
    // Without show() the check below would pass for a field with text too, because a child of an
    // unshown window is not visible.
    dlg.show();
    EXPECT_FALSE(dlg.findChild<VltHelper::TipHelpField *>("hfDetails")->isVisible());
}

TEST(QueryAudioFileDlg, WrappedInformationGetsTheHeightOfItsLines)
{
    RecogDocComQueryAudioFile q = queryRecord(true);
    q.info = "Die vorgefundene Audio-Datei <b>eine recht lange Aufnahme.wav</b> hat Abweichungen gegenüber dem "
             "Original, die beim Öffnen des Projekts zu beachten sind.";
    QueryAudioFileDlg dlg(&q);
    dlg.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
    auto *info = dlg.findChild<QLabel *>("lbInfo");
    // A wrapping label needs more height the narrower it is, so the height it got is compared with
    // what its text needs at the width it really got.
    EXPECT_GE(info->height(), info->heightForWidth(info->width()));
}

struct AnswerCase
{
    const char *name;
    std::function<void(QueryAudioFileDlg &)> act;
    const char *answer;
    // Select and force both end as Accepted, so the result alone cannot tell them apart; the
    // answer string does.
    int result;
};

class QueryAudioFileDlgAnswer : public ::testing::TestWithParam<AnswerCase>
{};

// show() is used instead of exec(), so the action runs directly in the test and the result can be
// read right after it. The dialog must be visible first, since QDialog turns closing into reject()
// only while it is visible.
TEST_P(QueryAudioFileDlgAnswer, EachWayOutWritesItsAnswer)
{
    const AnswerCase &c = GetParam();
    RecogDocComQueryAudioFile q = queryRecord(true);
    QueryAudioFileDlg dlg(&q);
    dlg.show();
    c.act(dlg);
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_EQ(q.answer, c.answer);
    EXPECT_EQ(dlg.result(), c.result);
}

INSTANTIATE_TEST_SUITE_P(
    Answers, QueryAudioFileDlgAnswer,
    ::testing::Values(
        AnswerCase{"Select",
                   [](QueryAudioFileDlg &d) { QTest::mouseClick(d.findChild<QPushButton *>("buSelect"), Qt::LeftButton); },
                   "SELECT", QDialog::Accepted},
        AnswerCase{"Force",
                   [](QueryAudioFileDlg &d) { QTest::mouseClick(d.findChild<QPushButton *>("buForce"), Qt::LeftButton); },
                   "FORCE", QDialog::Accepted},
        AnswerCase{"CancelButton",
                   [](QueryAudioFileDlg &d) {
                       d.findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Cancel)->click();
                   },
                   "CANCEL", QDialog::Rejected},
        AnswerCase{"Escape", [](QueryAudioFileDlg &d) { QTest::keyClick(&d, Qt::Key_Escape); }, "CANCEL",
                   QDialog::Rejected},
        AnswerCase{"Close", [](QueryAudioFileDlg &d) { d.close(); }, "CANCEL", QDialog::Rejected}),
    [](const ::testing::TestParamInfo<AnswerCase> &i) { return i.param.name; });

} // namespace
