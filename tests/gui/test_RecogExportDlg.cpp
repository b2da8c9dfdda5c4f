// The export dialog with real widgets offscreen on a document made from a
// recording: the form, the bindings, when the preview is rebuilt, the file
// name and its suffix, the paper list, and what OK and Cancel write.
#include "gui/recogDoc/RecogExportDlg.h"

#include "ExportDlgWorld.h"
#include "StaviraDoc.h"
#include "TestSupport.h"
#include "gui/panels/HelpField.h"
#include "gui/recogDoc/ScoreMiniPreview.h"
#include "kernel/recogDoc/RecogEditor.h"
#include "kernel/recogDoc/RecogExport.h"
#include "kernel/recogDoc/RecogExportSettings.h"
#include "kernel/recogDoc/RecogSel.h"
#include "vltHelper/QDoubleSpinBoxX.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include <gtest/gtest.h>

#include <memory>

using testing::marisco::ExportDlgWorld;
using testing::marisco::makeTempDir;

namespace {

// Ends in a slash because the tests append bare key names to it, both to seed the store before a
// dialog opens and to read what the dialog left there.
const QString STORE_GROUP = QStringLiteral("gui/dialogs/RecogExportDlg/");

// What a message box showed and which button closed it.
struct BoxSeen
{
    // Stays false when no box came up, which is how a test tells a missing box from one with empty
    // texts.
    bool shown = false;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QString title, text, informative;
    QMessageBox::StandardButtons buttons;
    QMessageBox::StandardButton defaultButton = QMessageBox::NoButton;
};

// Answers the next message box while the returned watch lives.
std::unique_ptr<ModalAnswer<QMessageBox>> answerBox(QMessageBox::StandardButton answer, std::shared_ptr<BoxSeen> seen)
{
    // The record is shared between the test and the lambda, so what the box showed can still be
    // read after the box is gone. The answer must be one of the box's standard buttons, because
    // button() returns null for others.
    return std::make_unique<ModalAnswer<QMessageBox>>([seen, answer](QMessageBox *box) {
        seen->shown = true;
        seen->icon = box->icon();
        seen->title = box->windowTitle();
        seen->text = box->text();
        seen->informative = box->informativeText();
        seen->buttons = box->standardButtons();
        seen->defaultButton = box->standardButton(box->defaultButton());
        // Comes last: the click ends the box, so everything worth knowing has been copied out
        // before it.
        box->button(answer)->click();
    });
}

// Catches the opening of a file with the system's default application.
class UrlCatcher : public QObject
{
    Q_OBJECT
public:
    // The handler is registered for the whole process and called by slot name, which is why the
    // class needs Q_OBJECT and the moc include at the end. While a catcher lives, file URLs land
    // in its list and no application is started.
    UrlCatcher() { QDesktopServices::setUrlHandler("file", this, "open"); }
    ~UrlCatcher() override { QDesktopServices::unsetUrlHandler("file"); }
    QList<QUrl> opened;
public slots:
    void open(const QUrl &url) { opened << url; }
};

// A file that cannot be opened reads as empty, so a check for expected content fails on it instead
// of needing a separate existence check.
QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

class RecogExportDlgTest : public ::testing::Test
{
protected:
    // Prepares the state but opens no dialog, so that a test can still change the settings or seed
    // the store first.
    void SetUp() override
    {
        doc = ExportDlgWorld::doc();
        ASSERT_NE(doc, nullptr) << ExportDlgWorld::error().toStdString();
        // A settings store of each test's own: ctest runs the tests of this
        // binary side by side, and they store the dialog's state.
        const QString store = makeTempDir("exportdlg-settings");
        // The path counts for QSettings objects created afterwards, so both formats are redirected
        // before any test opens a dialog or reads a key.
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, store);
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, store);
        // A copy: what the dialog writes through its pointer shows up here, while the document
        // keeps its own settings.
        settings = doc->exportSettings();
        dir = makeTempDir("exportdlg");
    }

    // Uses show() and not exec(), so the test goes on and drives the dialog itself. The assignment
    // builds the new dialog before it deletes an old one, so tests that open a second dialog call
    // dlg.reset() first to have the first one gone by then.
    void open()
    {
        dlg = std::make_unique<RecogExportDlg>(doc, &settings);
        dlg->show();
    }

    template <typename W>
    W *child(const char *name) const
    {
        // A missing child is reported by name but does not stop the test, and null is returned.
        // Callers that loop over names therefore test the pointer before using it.
        W *w = dlg->findChild<W *>(QLatin1String(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }

    // OK where no message box may come; one that comes anyway is closed and fails the test.
    void acceptWithoutBox()
    {
        auto seen = std::make_shared<BoxSeen>();
        // The watch has to exist before accept(), because a modal box would otherwise hold up the
        // test with nobody to close it.
        auto watch = answerBox(QMessageBox::Ok, seen);
        dlg->accept();
        EXPECT_FALSE(seen->shown) << seen->text.toStdString() << ": " << seen->informative.toStdString();
    }

    // Counts the scores made since the dialog was opened. It is 1 right after open(), and each
    // rebuild adds one, so tests compare it before and after a change.
    int builds() const { return int(dlg->scoreExport()->createdDocs().size()); }

    // The delayed rebuild: running with 500 ms after a change that needs it.
    QTimer *delayed() const { return dlg->findChild<QTimer *>("rebuildTimer"); }
    // The interval is checked along with the activity, so the timer running with some other delay
    // does not pass as the delayed rebuild.
    bool delayedRebuildPending() const { return delayed()->isActive() && delayed()->interval() == 500; }

    // Types into a line edit or a spin box as a user would; a spin box takes
    // the typed number as it does on Enter or when the focus leaves it.
    static void typeInto(QWidget *w, const QString &text)
    {
        // Select all and delete first, so the typed text replaces the old value. The characters
        // arrive one by one, so the dialog also sees each unfinished text on the way.
        w->setFocus();
        QTest::keyClick(w, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(w, Qt::Key_Delete);
        QTest::keyClicks(w, text);
        if (auto *box = qobject_cast<QAbstractSpinBox *>(w))
            box->interpretText();
    }

    // Lets the zero-delay rebuild run, not the delayed one.
    static void nextTurn()
    {
        // An event handled in one pass can queue another, so a few passes are made. None of them
        // waits for new events. Tests that tell the two rebuilds apart stop the delayed timer
        // before they call this.
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
    }

    RecogDoc *doc = nullptr;
    // The dialog holds the address of this member. Being declared before dlg, it is destroyed
    // after it.
    RecogExportSettings settings;
    QString dir;
    std::unique_ptr<RecogExportDlg> dlg;
};

// ---- the form

struct TextCase
{
    // The object name of a control, paired with the UTF-8 text it must show; an ampersand in the
    // text marks the mnemonic letter. The texts go through QString::fromUtf8 because of the
    // umlauts.
    const char *name;
    const char *text;
};

TEST_F(RecogExportDlgTest, FormShowsTheTextsOfItsControls)
{
    open();
    EXPECT_EQ(dlg->objectName(), "RecogExportDlg");
    EXPECT_EQ(dlg->windowTitle(), "Notenexport");
    const TextCase buttons[] = {
        {"rbFormatVltXML", "&Veltrano (VltXML)"}, {"rbFormatMusicXML", "&MusicXML"}, {"rbFormatPDF", "&PDF"},
        {"rbPortrait", "Ho&chformat"}, {"rbLandscape", "&Querformat"}, {"chkPageNumbers", "&Seitenzahlen"},
        {"chkBarNumbers", "Takt&nummern"}, {"rbFillOpt", "&Optimale Füllung"}, {"rbFillUniform", "&Einheitlich"},
        {"rbTempoUniform", "&Gleichförmig (Mittelwert des Originals)"},
        {"rbTempoDynamic", "Mit &Schwankungen (wie Original)"},
        {"chkOpenAfterExport", "Datei &öffnen nach dem Export"}, {"buFileName", "..."}};
    for (const TextCase &c : buttons) {
        // A missing control has already been reported by child(); skipping it here lets the rest
        // of the list still be checked.
        if (auto *b = child<QAbstractButton>(c.name)) {
            EXPECT_EQ(b->text(), QString::fromUtf8(c.text)) << c.name;
        }
    }

    auto *tabs = child<QTabWidget>("tabMain");
    ASSERT_NE(tabs, nullptr);
    EXPECT_EQ(tabs->currentIndex(), 0);
    EXPECT_FALSE(tabs->usesScrollButtons());
    const TextCase tabTexts[] = {{"tab", "Datei"}, {"tab_2", "Layout"}, {"tab_3", "Systemaufteilung"}, {"tab_4", "Tempo"}};
    ASSERT_EQ(tabs->count(), 4);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(tabs->widget(i)->objectName(), tabTexts[i].name);
        EXPECT_EQ(tabs->tabText(i), QString::fromUtf8(tabTexts[i].text));
    }

    // Each labelled control carries its label as buddy.
    const TextCase labels[] = {{"dspPageW", "&Breite:"}, {"dspPageH", "&Höhe:"}, {"dspMarginTop", "&Oben:"},
                               {"dspMarginBottom", "&Unten:"}, {"dspMarginLeft", "&Links:"},
                               {"dspMarginRight", "&Rechts:"}, {"spSysDistTop1", "Vor dem &ersten System:"},
                               {"spSysDistBetween", "&Zwischen Systemen:"}};
    const QList<QLabel *> all = dlg->findChildren<QLabel *>();
    for (const TextCase &c : labels) {
        QWidget *buddy = child<QWidget>(c.name);
        // Buddy and text must match on the same label. Two labels with swapped buddies would carry
        // all the right texts and still send their shortcuts to the wrong boxes.
        const bool found = std::any_of(all.begin(), all.end(), [&](QLabel *l) {
            return l->buddy() == buddy && l->text() == QString::fromUtf8(c.text);
        });
        EXPECT_TRUE(found) << c.name;
    }
    EXPECT_TRUE(std::any_of(all.begin(), all.end(), [](QLabel *l) { return l->text() == "<b>Vorschau</b>"; }));
    auto *bu = child<QPushButton>("buFileName");
    // The limit follows the font: if the three dots measure 12 pixels, the button may be at most
    // 32 wide.
    EXPECT_EQ(bu->maximumWidth(), bu->fontMetrics().horizontalAdvance("...") + 20);
}

TEST_F(RecogExportDlgTest, HelpFieldsShowTheirTextsAtLeastSixteenPixelsWide)
{
    open();
    const TextCase fields[] = {
        {"hfFormatMusicXML", "<p>Zur Weiterverwendung mit Software anderer Hersteller</p>"},
        {"hfFormatPDF", "<p>Zum Ausdrucken</p>"},
        {"hfDist", "<p>Diese Abstände wirken zusätzlich zu denen, die Sie unter 'Stimmen einrichten' "
                   "einstellen.</p>"}};
    for (const TextCase &c : fields) {
        if (auto *hf = child<HelpField>(c.name)) {
            EXPECT_EQ(hf->helpText(), QString::fromUtf8(c.text)) << c.name;
        }
    }
    // Also covers the two fields whose full text is not compared above; for these it is enough
    // here that there is some text.
    for (const char *name : {"hfFormatVltXML", "hfFormatMusicXML", "hfFormatPDF", "hfDist", "hfDlg"}) {
        auto *hf = child<HelpField>(name);
        ASSERT_NE(hf, nullptr);
        EXPECT_FALSE(hf->helpText().isEmpty()) << name;
        // A field on a tab page that is not current counts as not visible even to the dialog. For
        // such a field the hidden parent is accepted instead, so the test need not switch tabs.
        EXPECT_TRUE(hf->isVisibleTo(dlg.get()) || !hf->parentWidget()->isVisible()) << name;
        EXPECT_GE(hf->minimumWidth(), 16) << name;
        EXPECT_GE(hf->minimumHeight(), 16) << name;
    }
    EXPECT_TRUE(child<HelpField>("hfDlg")->helpText().startsWith("<h3>Hinweise:</h3>"));
}

TEST_F(RecogExportDlgTest, HelpFieldIsShownExactlyWhileItHasText)
{
    QWidget parent;
    HelpField hf(&parent);
    // The parent is shown first, so from here on the field's visibility depends on the field
    // alone, and setHelpText() has to switch it both ways by itself.
    parent.show();
    EXPECT_FALSE(hf.isVisible());
    hf.setHelpText("<p>Hilfe</p>");
    EXPECT_TRUE(hf.isVisible());
    hf.setHelpText(QString());
    EXPECT_FALSE(hf.isVisible());
}

TEST_F(RecogExportDlgTest, BoxesHaveTheirRangesScaleAndSuffix)
{
    open();
    for (const char *name : {"dspPageW", "dspPageH", "dspMarginTop", "dspMarginBottom", "dspMarginLeft",
                             "dspMarginRight"}) {
        auto *box = child<VltHelper::QDoubleSpinBoxX>(name);
        ASSERT_NE(box, nullptr);
        // Limits and values are in hundredths of a millimetre, and the scale turns them into the
        // millimetres shown. The range 1 to 99999 thus reads 0.01 to 999.99 mm, and a value of
        // 21000 reads 210.00 mm.
        EXPECT_EQ(box->minimum(), 1.0) << name;
        EXPECT_EQ(box->maximum(), 99999.0) << name;
        EXPECT_EQ(box->scale(), 0.01) << name;
        EXPECT_EQ(box->suffix(), " mm") << name;
    }
    EXPECT_EQ(child<VltHelper::QDoubleSpinBoxX>("dspPageW")->text(), "210.00 mm");
    struct Range
    {
        const char *name;
        int lo, hi;
    };
    // The two distances may be negative, while a system must hold at least one bar.
    for (const Range &r : {Range{"spBarsPerSys", 1, 999}, Range{"spSysDistTop1", -99, 99},
                           Range{"spSysDistBetween", -99, 99}}) {
        auto *box = child<QSpinBox>(r.name);
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->minimum(), r.lo) << r.name;
        EXPECT_EQ(box->maximum(), r.hi) << r.name;
    }
}

TEST_F(RecogExportDlgTest, TabOrderFollowsTheForm)
{
    open();
    const char *const order[] = {"tabMain", "edFileName", "buFileName", "rbFormatVltXML", "rbFormatMusicXML",
                                 "rbFormatPDF", "edTitle", "cbPageFormat", "dspPageW", "dspPageH", "rbPortrait",
                                 "rbLandscape", "dspMarginTop", "dspMarginBottom", "dspMarginLeft",
                                 "dspMarginRight", "chkPageNumbers", "chkBarNumbers", "rbFillOpt",
                                 "rbFillUniform", "spBarsPerSys", "spSysDistTop1", "spSysDistBetween",
                                 "rbTempoUniform", "rbTempoDynamic", "chkOpenAfterExport", "viewPreview"};
    // The listed controls in the order the focus chain meets them from tabMain on
    // (labels, tab bar and the spin boxes' line edits in between are not listed).
    QStringList listed, met;
    for (const char *name : order)
        listed << name;
    QWidget *start = child<QWidget>("tabMain");
    ASSERT_NE(start, nullptr);
    QWidget *w = start;
    // The focus chain is a ring, so the walk ends when it is back at the start. The start is
    // itself a listed control, so it is looked at before the first step.
    do {
        if (listed.contains(w->objectName()) && !met.contains(w->objectName()))
            met << w->objectName();
        w = w->nextInFocusChain();
    } while (w && w != start);
    // Comparing whole lists checks completeness along with the order: a control that is not in the
    // chain leaves the met list short.
    EXPECT_EQ(met, listed);
}

// ---- bindings and the page-format list

TEST_F(RecogExportDlgTest, ControlsShowAndWriteTheSettings)
{
    // The settings are filled before open(), because this half of the test checks what the dialog
    // reads from them; the clicks further down check the way back.
    settings.format = RecogExportSettings::FORMAT_PDF;
    settings.title = "Etüde";
    settings.landscape = true;
    settings.uniformFill = true;
    settings.barsPerSystem = 7;
    settings.sysDistTop = -3;
    settings.dynamicTempo = true;
    settings.pageNumbers = false;
    // QMargins takes left, top, right, bottom. Four different values make a mix-up of two sides
    // visible.
    settings.margins = QMargins(1100, 1200, 1300, 1400);
    open();
    // The button ids of the group are the format numbers themselves, PDF being 2, so the checked
    // id can be compared with the setting directly.
    EXPECT_EQ(child<QButtonGroup>("bgrpFormat")->checkedId(), 2);
    EXPECT_EQ(child<QLineEdit>("edTitle")->text(), QString::fromUtf8("Etüde"));
    EXPECT_TRUE(child<QRadioButton>("rbLandscape")->isChecked());
    EXPECT_TRUE(child<QRadioButton>("rbFillUniform")->isChecked());
    EXPECT_TRUE(child<QRadioButton>("rbTempoDynamic")->isChecked());
    EXPECT_FALSE(child<QCheckBox>("chkPageNumbers")->isChecked());
    EXPECT_EQ(child<QSpinBox>("spBarsPerSys")->value(), 7);
    EXPECT_TRUE(child<QSpinBox>("spBarsPerSys")->isEnabled());
    EXPECT_EQ(child<QSpinBox>("spSysDistTop1")->value(), -3);
    EXPECT_EQ(child<QDoubleSpinBox>("dspMarginLeft")->value(), 1100);
    EXPECT_EQ(child<QDoubleSpinBox>("dspMarginTop")->value(), 1200);
    EXPECT_EQ(child<QDoubleSpinBox>("dspMarginRight")->value(), 1300);
    EXPECT_EQ(child<QDoubleSpinBox>("dspMarginBottom")->value(), 1400);

    // Optimal filling switches the bars per system off; id 0 is false.
    QTest::mouseClick(child<QRadioButton>("rbFillOpt"), Qt::LeftButton);
    EXPECT_FALSE(settings.uniformFill);
    EXPECT_FALSE(child<QSpinBox>("spBarsPerSys")->isEnabled());
    QTest::mouseClick(child<QRadioButton>("rbPortrait"), Qt::LeftButton);
    EXPECT_FALSE(settings.landscape);
    QTest::mouseClick(child<QCheckBox>("chkBarNumbers"), Qt::LeftButton);
    EXPECT_FALSE(settings.barNumbers);
    // A margin typed in millimetres lands in hundredths, on its own side only.
    typeInto(child<QWidget>("dspMarginBottom"), "25");
    // 25 mm at a scale of 0.01 is 2500, in the last place, which is the bottom. The other three
    // must come through unchanged.
    EXPECT_EQ(settings.margins, QMargins(1100, 1200, 1300, 2500));
}

struct PageFormatCase
{
    const char *name;
    // The row in the paper list. The sizes beside it are in hundredths of a millimetre, so A4 is
    // 21000 by 29700.
    int index;
    int width, height;
};

class RecogExportDlgPageFormat : public RecogExportDlgTest, public ::testing::WithParamInterface<PageFormatCase>
{
};

TEST_P(RecogExportDlgPageFormat, ChoosingAFormatSetsItsSizeAndShowsItAgain)
{
    const PageFormatCase &c = GetParam();
    // 123.45 mm is the width of none of the listed formats, so the list has to open without a
    // selection and every row chosen below is a real change.
    settings.pageWidth = 12345;
    open();
    auto *cb = child<QComboBox>("cbPageFormat");
    EXPECT_EQ(cb->currentIndex(), -1);
    EXPECT_EQ(cb->itemText(c.index), c.name);
    cb->setCurrentIndex(c.index);
    EXPECT_EQ(settings.pageWidth, c.width);
    EXPECT_EQ(settings.pageHeight, c.height);
    // The list also follows the size, as the typed width below shows. Writing the new size must
    // therefore end on the chosen row and not clear it halfway.
    EXPECT_EQ(cb->currentIndex(), c.index);
    EXPECT_EQ(child<QDoubleSpinBox>("dspPageW")->value(), c.width);
    EXPECT_EQ(child<QDoubleSpinBox>("dspPageH")->value(), c.height);
    // A width typed by hand that matches no format leaves no selection.
    typeInto(child<QWidget>("dspPageW"), "123");
    EXPECT_EQ(settings.pageWidth, 12300);
    EXPECT_EQ(cb->currentIndex(), -1);
}

// The empty first argument leaves the suite without an instantiation prefix. Test names may hold
// only letters, digits and underscores, so the generator keeps what stands before the first space:
// "Letter / ANSI A" becomes "Letter".
INSTANTIATE_TEST_SUITE_P(, RecogExportDlgPageFormat,
                         ::testing::Values(PageFormatCase{"A4", 0, 21000, 29700}, PageFormatCase{"A5", 1, 14800, 21000},
                                           PageFormatCase{"A3", 2, 29700, 42000}, PageFormatCase{"B4", 3, 25000, 35300},
                                           PageFormatCase{"B5", 4, 17600, 25000},
                                           PageFormatCase{"Letter / ANSI A", 5, 21600, 27900},
                                           PageFormatCase{"Legal", 6, 21600, 35600},
                                           PageFormatCase{"Tabloid / ANSI B", 7, 27900, 43200}),
                         [](const auto &info) { return QString(info.param.name).section(' ', 0, 0).toStdString(); });

// ---- file name and format

struct SuffixCase
{
    const char *name;
    const char *typed;
    // The format the suffix stands for, or -1 when the suffix belongs to no format and must stay
    // part of the name.
    int format;
};

class RecogExportDlgSuffix : public RecogExportDlgTest, public ::testing::WithParamInterface<SuffixCase>
{
};

TEST_P(RecogExportDlgSuffix, TypedSuffixSelectsItsFormatAndLeavesTheField)
{
    const SuffixCase &c = GetParam();
    open();
    const int before = builds();
    const QString typed = dir + "/" + c.typed;
    typeInto(child<QWidget>("edFileName"), typed);
    // Works out what should be left in the field. For "lied.PDF" the dot is at 4 of 8 characters,
    // so 4 are cut off and "lied" remains behind the folder; "lied.txt" stays whole.
    QString stem = typed;
    if (c.format >= 0)
        stem.chop(typed.size() - typed.lastIndexOf('.'));
    EXPECT_EQ(child<QLineEdit>("edFileName")->text(), stem);
    EXPECT_EQ(settings.fileName, stem);
    // An unknown suffix must leave the format alone, and VltXML is what the document's settings
    // start with.
    const int format = c.format >= 0 ? c.format : RecogExportSettings::FORMAT_VLTX;
    EXPECT_EQ(settings.format, format);
    EXPECT_EQ(child<QButtonGroup>("bgrpFormat")->checkedId(), format);
    // A new file name or format never rebuilds the score.
    EXPECT_FALSE(delayed()->isActive());
    // Gives a rebuild queued by mistake the chance to run; without this turn the unchanged count
    // would prove nothing.
    nextTurn();
    EXPECT_FALSE(dlg->scoreExport()->needsRebuild());
    EXPECT_EQ(builds(), before);
}

// The upper-case PDF shows that the case of the suffix does not matter.
INSTANTIATE_TEST_SUITE_P(, RecogExportDlgSuffix,
                         ::testing::Values(SuffixCase{"MusicXml", "lied.musicxml", 1}, SuffixCase{"Pdf", "lied.PDF", 2},
                                           SuffixCase{"Vltx", "lied.vltx", 0},
                                           SuffixCase{"NoSuffix", "lied.txt", -1}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(RecogExportDlgTest, FileButtonOpensTheRememberingDialogOnTheCurrentFormat)
{
    settings.format = RecogExportSettings::FORMAT_MUSICXML;
    open();
    const int before = builds();
    struct Seen
    {
        QString title;
        QStringList filters;
        QString selected;
    };
    auto seen = std::make_shared<Seen>();
    const QString chosen = dir + "/gewaehlt.pdf";
    auto watch = std::make_unique<ModalAnswer<QFileDialog>>([seen, chosen](QFileDialog *fd) {
        seen->title = fd->windowTitle();
        seen->filters = fd->nameFilters();
        seen->selected = fd->selectedNameFilter();
        fd->selectNameFilter("PDF-Dateien (*.pdf)");
        fd->selectFile(chosen);
        // accept() is protected in QFileDialog but public in QDialog. The call through the base
        // class is allowed and, being virtual, still runs the file dialog's own version.
        static_cast<QDialog *>(fd)->accept();
    });
    QTest::mouseClick(child<QPushButton>("buFileName"), Qt::LeftButton);
    EXPECT_EQ(seen->title, QString::fromUtf8("Exportdatei auswählen"));
    // The filters stand in the order of the format numbers 0, 1 and 2, so the MusicXML format,
    // number 1, must preselect the second one.
    EXPECT_EQ(seen->filters,
              QStringList({"Veltrano-Dateien (*.vltx)", "MusicXML-Dateien (*.musicxml)", "PDF-Dateien (*.pdf)"}));
    EXPECT_EQ(seen->selected, "MusicXML-Dateien (*.musicxml)");
    // The chosen name loses its suffix just like a typed one, and the suffix switches the format
    // from MusicXML to PDF.
    EXPECT_EQ(settings.fileName, dir + "/gewaehlt");
    EXPECT_EQ(settings.format, RecogExportSettings::FORMAT_PDF);
    EXPECT_EQ(child<QLineEdit>("edFileName")->text(), dir + "/gewaehlt");
    // The folder is remembered, without the file name.
    EXPECT_EQ(QSettings().value("app/lastFileDlgExportDir").toString(), dir);
    nextTurn();
    EXPECT_EQ(builds(), before);
}

// ---- when the preview is rebuilt

TEST_F(RecogExportDlgTest, OpeningBuildsAndShowsThePreviewAtOnce)
{
    open();
    EXPECT_FALSE(dlg->scoreExport()->needsRebuild());
    EXPECT_EQ(builds(), 1);
    // The newest score is the last in the list, and the preview must point to that one and not to
    // one it replaced.
    EXPECT_EQ(dlg->preview()->doc(), dlg->scoreExport()->createdDocs().back());
    EXPECT_GE(dlg->preview()->forceDrawAllPages(), 1);
}

struct ClickCase
{
    const char *name;
    const char *control;
};

class RecogExportDlgClick : public RecogExportDlgTest, public ::testing::WithParamInterface<ClickCase>
{
};

TEST_P(RecogExportDlgClick, ClicksRebuildOnTheNextTurn)
{
    open();
    auto *cb = child<QComboBox>("cbPageFormat");
    const int format = cb->currentIndex();
    // Taken before the click, so that the sheet size can be compared with it after the rebuild.
    const QSize page(int(settings.pageWidth), int(settings.pageHeight));
    QTest::mouseClick(child<QAbstractButton>(GetParam().control), Qt::LeftButton);
    // Not the delayed rebuild: the one queued for the next turn.
    EXPECT_TRUE(delayedRebuildPending());
    // With the timer stopped, the queued rebuild is the one left that can raise the count from 1
    // to 2.
    delayed()->stop();
    nextTurn();
    EXPECT_EQ(builds(), 2);
    EXPECT_FALSE(dlg->scoreExport()->needsRebuild());
    EXPECT_EQ(dlg->preview()->doc(), dlg->scoreExport()->createdDocs().back());
    // Landscape turns the sheet; width, height and the format stay.
    EXPECT_EQ(QSize(int(settings.pageWidth), int(settings.pageHeight)), page);
    EXPECT_EQ(cb->currentIndex(), format);
}

// Each control must change something when clicked. The radio buttons are therefore the ones not
// checked at the start, since clicking a checked one has no effect.
INSTANTIATE_TEST_SUITE_P(, RecogExportDlgClick,
                         ::testing::Values(ClickCase{"Landscape", "rbLandscape"},
                                           ClickCase{"BarNumbers", "chkBarNumbers"},
                                           ClickCase{"UniformFill", "rbFillUniform"},
                                           ClickCase{"DynamicTempo", "rbTempoDynamic"}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(RecogExportDlgTest, PaperListRebuildsOnTheNextTurn)
{
    open();
    // Row 1 is A5, 148 mm wide, while the sheet starts at 210 mm, so the size really changes.
    // Setting the index from code reaches the dialog just as a user's choice would.
    child<QComboBox>("cbPageFormat")->setCurrentIndex(1);
    delayed()->stop();
    nextTurn();
    EXPECT_EQ(builds(), 2);
    EXPECT_FALSE(dlg->scoreExport()->needsRebuild());
}

TEST_F(RecogExportDlgTest, TypingWaitsForTheDelayedRebuild)
{
    open();
    // The value 42 is valid in all three: as a title, as a page width of 42 mm, and as a distance
    // within -99 to 99.
    for (const char *name : {"edTitle", "dspPageW", "spSysDistBetween"}) {
        typeInto(child<QWidget>(name), "42");
        EXPECT_TRUE(dlg->scoreExport()->needsRebuild()) << name;
        EXPECT_TRUE(delayedRebuildPending()) << name;
        // Nothing is queued for the next turn besides the delayed rebuild.
        delayed()->stop();
        nextTurn();
        EXPECT_EQ(builds(), 1) << name;
    }
    // The delayed rebuild, once it runs, builds once.
    delayed()->start();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !dlg->scoreExport()->needsRebuild(); }, 10000));
    EXPECT_EQ(builds(), 2);
    EXPECT_EQ(dlg->preview()->doc(), dlg->scoreExport()->createdDocs().back());
}

// ---- OK and Cancel

TEST_F(RecogExportDlgTest, AcceptRightAfterATitleChangeWritesTheNewTitle)
{
    open();
    // The suffix picks MusicXML and is dropped from the field; the export puts it back, which is
    // why the file is read under the full name below.
    typeInto(child<QWidget>("edFileName"), dir + "/mit-titel.musicxml");
    typeInto(child<QWidget>("edTitle"), "Neuer Titel");
    EXPECT_TRUE(dlg->scoreExport()->needsRebuild());
    // No event loop turn comes between the typing and this call, so the delayed rebuild has not
    // run. accept() has to bring the score up to date itself, or the file would carry the old
    // title.
    acceptWithoutBox();
    EXPECT_EQ(dlg->result(), QDialog::Accepted);
    EXPECT_FALSE(dlg->isVisible());
    const QByteArray xml = readAll(dir + "/mit-titel.musicxml");
    EXPECT_TRUE(xml.contains("Neuer Titel")) << xml.left(400).toStdString();
    EXPECT_EQ(dlg->preview()->doc(), dlg->scoreExport()->createdDocs().back());
}

struct OverwriteCase
{
    const char *name;
    QMessageBox::StandardButton answer;
    bool written;
};

class RecogExportDlgOverwrite : public RecogExportDlgTest, public ::testing::WithParamInterface<OverwriteCase>
{
};

TEST_P(RecogExportDlgOverwrite, ExistingTargetIsOverwrittenOnlyAfterOk)
{
    const OverwriteCase &c = GetParam();
    const QString path = dir + "/vorhanden.vltx";
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // A marker no export would produce: if the file still reads like this afterwards, it was
        // not touched.
        f.write("alt");
    }
    // The setting holds the name without its suffix, while the message must name the complete path
    // that would be replaced.
    settings.fileName = dir + "/vorhanden";
    settings.format = RecogExportSettings::FORMAT_VLTX;
    open();
    auto seen = std::make_shared<BoxSeen>();
    auto watch = answerBox(c.answer, seen);
    dlg->accept();
    ASSERT_TRUE(seen->shown);
    EXPECT_EQ(seen->title, "Notenexport");
    EXPECT_EQ(seen->text, "Datei existiert bereits.");
    EXPECT_EQ(seen->informative, QString::fromUtf8("Zieldatei '%1' ist bereits vorhanden.\n\nÜberschreiben?").arg(path));
    EXPECT_EQ(seen->buttons, QMessageBox::Ok | QMessageBox::Cancel);
    // Cancel as the default means that pressing Enter without reading keeps the existing file.
    EXPECT_EQ(seen->defaultButton, QMessageBox::Cancel);
    EXPECT_EQ(readAll(path) != "alt", c.written);
    // Declining returns to the open dialog, where another name can be entered; only the confirmed
    // export closes it.
    EXPECT_EQ(dlg->isVisible(), !c.written);
}

INSTANTIATE_TEST_SUITE_P(, RecogExportDlgOverwrite,
                         ::testing::Values(OverwriteCase{"Cancel", QMessageBox::Cancel, false},
                                           OverwriteCase{"Ok", QMessageBox::Ok, true}),
                         [](const auto &info) { return std::string(info.param.name); });

struct FailureCase
{
    const char *name;
    // Below the scratch folder; %1 stands for a file that exists there.
    const char *target;
    int format;
    const char *message; // empty: the library's own message, not checked word for word
};

class RecogExportDlgFailure : public RecogExportDlgTest, public ::testing::WithParamInterface<FailureCase>
{
};

TEST_P(RecogExportDlgFailure, FailedExportShowsTheErrorAndStaysOpen)
{
    const FailureCase &c = GetParam();
    // An empty file. Used as a folder, as in "datei/x", it gives a path that cannot be created.
    const QString blocker = dir + "/datei";
    {
        QFile f(blocker);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    QString target = QString::fromUtf8(c.target);
    // "%1/x" becomes the blocking file plus "/x", and "fehlt/x" is placed below the scratch
    // folder, where no such folder exists. "relativ" and the empty name are passed on as they are,
    // because the lacking path is the very thing tested.
    if (target.contains("%1"))
        target = target.arg(blocker);
    else if (!target.isEmpty() && target != "relativ")
        target = dir + "/" + target;
    settings.fileName = target;
    settings.format = c.format;
    open();
    auto seen = std::make_shared<BoxSeen>();
    auto watch = answerBox(QMessageBox::Ok, seen);
    dlg->accept();
    ASSERT_TRUE(seen->shown);
    EXPECT_EQ(seen->icon, QMessageBox::Critical);
    EXPECT_EQ(seen->title, "Notenexport");
    // Looks at the first character: an empty message asks just for some text in the box.
    if (*c.message) {
        EXPECT_EQ(seen->text, QString::fromUtf8(c.message));
    } else {
        EXPECT_FALSE(seen->text.isEmpty());
    }
    EXPECT_TRUE(dlg->isVisible());
    EXPECT_NE(dlg->result(), QDialog::Accepted);
    // Nothing half-written: the scratch folder holds only what it held.
    EXPECT_EQ(QDir(dir).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList{"datei"});
    // The file misused as a folder must still be as empty as it was created.
    EXPECT_EQ(QFileInfo(blocker).size(), 0);
}

// The two folder failures are run for all three formats, 0 to 2. The two checks of the name itself
// come with a fixed message and run once each.
INSTANTIATE_TEST_SUITE_P(
    , RecogExportDlgFailure,
    ::testing::Values(
        FailureCase{"RelativePath", "relativ", 1, "Fehler: Der Dateiname muss eine Pfadangabe enthalten."},
        FailureCase{"NoFileName", "", 0, "Fehler: Keine Datei angegeben."},
        FailureCase{"MissingFolderVltx", "fehlt/x", 0, ""}, FailureCase{"MissingFolderMusicXml", "fehlt/x", 1, ""},
        FailureCase{"MissingFolderPdf", "fehlt/x", 2, ""}, FailureCase{"FileAsFolderVltx", "%1/x", 0, ""},
        FailureCase{"FileAsFolderMusicXml", "%1/x", 1, ""}, FailureCase{"FileAsFolderPdf", "%1/x", 2, ""}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(RecogExportDlgTest, SuccessOpensTheFileWhenAskedAndStoresTheDialogState)
{
    // Stored before open(), since the check box takes its state from the store when the dialog is
    // built.
    QSettings().setValue(STORE_GROUP + "openAfterExport", true);
    open();
    auto *chk = child<QCheckBox>("chkOpenAfterExport");
    EXPECT_TRUE(chk->isChecked());
    // Has to be in place before the export is accepted, or a real application would be started for
    // the file.
    UrlCatcher catcher;
    typeInto(child<QWidget>("edFileName"), dir + "/offen.pdf");
    acceptWithoutBox();
    ASSERT_EQ(dlg->result(), QDialog::Accepted);
    // Comparing the whole list also rules out a second opening of the same file.
    EXPECT_EQ(catcher.opened, QList<QUrl>{QUrl::fromLocalFile(dir + "/offen.pdf")});
    EXPECT_TRUE(readAll(dir + "/offen.pdf").startsWith("%PDF"));
    EXPECT_TRUE(QSettings().value(STORE_GROUP + "openAfterExport").toBool());
    EXPECT_FALSE(QSettings().value(STORE_GROUP + "geometry").toByteArray().isEmpty());

    // Unchecked: no opening, and the unchecked state is stored.
    dlg.reset();
    open();
    child<QCheckBox>("chkOpenAfterExport")->setChecked(false);
    typeInto(child<QWidget>("edFileName"), dir + "/zu.musicxml");
    acceptWithoutBox();
    ASSERT_EQ(dlg->result(), QDialog::Accepted);
    // The catcher has been listening through both exports, so the count of 1 is still the first
    // one and nothing was added.
    EXPECT_EQ(catcher.opened.size(), 1);
    EXPECT_FALSE(QSettings().value(STORE_GROUP + "openAfterExport").toBool());
}

TEST_F(RecogExportDlgTest, RejectStoresOnlyTheGeometryWhichTheNextDialogTakes)
{
    open();
    // A change the store must not see: the store is new for this test, so after reject() the key
    // has to be absent altogether and not just false.
    child<QCheckBox>("chkOpenAfterExport")->setChecked(true);
    dlg->setGeometry(40, 50, 1100, 900);
    dlg->reject();
    EXPECT_FALSE(QSettings().value(STORE_GROUP + "geometry").toByteArray().isEmpty());
    EXPECT_FALSE(QSettings().contains(STORE_GROUP + "openAfterExport"));
    dlg.reset();
    open();
    // The size is compared and not the position.
    EXPECT_EQ(dlg->size(), QSize(1100, 900));
    EXPECT_FALSE(child<QCheckBox>("chkOpenAfterExport")->isChecked());
}

TEST_F(RecogExportDlgTest, TheDocumentTakesTheSettingsOnlyAfterOk)
{
    const RecogExportSettings before = doc->exportSettings();
    // Cleared first, so the flag can show which of the two runs below modified the document.
    doc->setModified(false);
    RecogSel sel;
    // Cancel: nothing changes.
    {
        // exportDoc() creates its dialog itself and returns after it is closed, so the test
        // reaches that dialog through a watch. The inner block ends this watch before the one for
        // the second run is made.
        auto watch = std::make_unique<ModalAnswer<RecogExportDlg>>([](RecogExportDlg *d) {
            d->findChild<QLineEdit *>("edTitle")->setText("Verworfen");
            d->reject();
        });
        EXPECT_FALSE(RecogExportDlg::exportDoc(doc, nullptr, sel));
    }
    EXPECT_TRUE(doc->exportSettings() == before);
    EXPECT_FALSE(doc->isModified());

    // OK: the accepted copy becomes the document's, once.
    const QString target = dir + "/uebernommen";
    auto watch = std::make_unique<ModalAnswer<RecogExportDlg>>([target](RecogExportDlg *d) {
        d->findChild<QLineEdit *>("edTitle")->setText("Angenommen");
        // Typed with its suffix, which selects MusicXML; the document's settings later hold the
        // name without it.
        d->findChild<QLineEdit *>("edFileName")->setText(target + ".musicxml");
        d->accept();
    });
    int changes = 0, flags = 0;
    // Counts the change signals of the document, so that taking over several settings at once
    // shows as a single change.
    const QMetaObject::Connection changeWatch = QObject::connect(doc, &AbstractDoc::si_changed, [&](int f) {
        ++changes;
        flags = f;
    });
    EXPECT_TRUE(RecogExportDlg::exportDoc(doc, nullptr, sel));
    EXPECT_EQ(doc->exportSettings().title, "Angenommen");
    EXPECT_EQ(doc->exportSettings().fileName, target);
    EXPECT_EQ(doc->exportSettings().format, RecogExportSettings::FORMAT_MUSICXML);
    EXPECT_TRUE(doc->isModified());
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(flags, 0x40);
    EXPECT_TRUE(QFileInfo::exists(target + ".musicxml"));
    // The lambda refers to local variables, so the connection is cut before the first assertion
    // that could leave the test early, and before undo changes the document again.
    QObject::disconnect(changeWatch);
    // One undoable step, which brings the settings back.
    QString undo;
    ASSERT_TRUE(doc->editor()->undoName(&undo));
    EXPECT_EQ(undo, "Exporteinstellungen");
    // One step back is enough to restore title, file name and format together, so they must have
    // been stored as one step.
    doc->editor()->undoRedoTo(doc->editor()->currentIndex() - 1, sel);
    EXPECT_TRUE(doc->exportSettings() == before);
}

// ---- bad input

struct ExtremeCase
{
    const char *name;
    // In hundredths of a millimetre like the settings, and turned into millimetres for typing.
    double width, height;
    QMargins margins;
    int minPages; // a sheet of 0.01 mm holds nothing
};

class RecogExportDlgExtreme : public RecogExportDlgTest, public ::testing::WithParamInterface<ExtremeCase>
{
};

TEST_P(RecogExportDlgExtreme, ExtremePaperStillBuildsAPreview)
{
    const ExtremeCase &c = GetParam();
    open();
    // Typed as a user would; the delayed rebuild follows by itself.
    typeInto(child<QWidget>("dspPageW"), QString::number(c.width / 100.0, 'f', 2));
    typeInto(child<QWidget>("dspPageH"), QString::number(c.height / 100.0, 'f', 2));
    for (auto [name, v] : {std::pair{"dspMarginTop", c.margins.top()}, std::pair{"dspMarginBottom", c.margins.bottom()},
                           std::pair{"dspMarginLeft", c.margins.left()}, std::pair{"dspMarginRight", c.margins.right()}})
        typeInto(child<QWidget>(name), QString::number(v / 100.0, 'f', 2));
    EXPECT_EQ(settings.pageWidth, c.width);
    EXPECT_EQ(settings.pageHeight, c.height);
    EXPECT_EQ(settings.margins, c.margins);
    // The long limit leaves room for slow builds on extreme sheets; the wait ends as soon as the
    // score is up to date.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !dlg->scoreExport()->needsRebuild(); }, 60000));
    EXPECT_NE(dlg->preview()->doc(), nullptr);
    EXPECT_GE(dlg->preview()->forceDrawAllPages(), c.minPages);
    // The dialog still answers: a click rebuilds on the next turn.
    const int before = builds();
    QTest::mouseClick(child<QRadioButton>("rbLandscape"), Qt::LeftButton);
    nextTurn();
    EXPECT_EQ(builds(), before + 1);
    EXPECT_GE(dlg->preview()->forceDrawAllPages(), c.minPages);
}

// The last case has margins of 999.99 mm on a sheet of 50 by 70 mm, so no room for music is left,
// and still at least one page is expected. The first two sheets are square, so turning them keeps
// their size, yet the click must rebuild all the same.
INSTANTIATE_TEST_SUITE_P(
    , RecogExportDlgExtreme,
    ::testing::Values(ExtremeCase{"Tiny", 1, 1, QMargins(1, 1, 1, 1), 0},
                      ExtremeCase{"Huge", 99999, 99999, QMargins(2000, 2000, 2000, 2000), 1},
                      ExtremeCase{"MarginsAbovePage", 5000, 7000, QMargins(99999, 99999, 99999, 99999), 1}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(RecogExportDlgTest, ClosingWhileThePreviewShowsAScoreLeavesNothingPainting)
{
    open();
    // Several built scores, the last one shown.
    QTest::mouseClick(child<QRadioButton>("rbLandscape"), Qt::LeftButton);
    nextTurn();
    ASSERT_EQ(builds(), 2);
    ScoreMiniPreview *preview = dlg->preview();
    // Turns null when the preview is destroyed, which the plain pointer beside it cannot tell.
    QPointer<ScoreMiniPreview> alive(preview);
    // grab() paints the widget at once, so the preview has really drawn the second score before
    // the dialog goes.
    preview->grab();
    dlg.reset();
    EXPECT_TRUE(alive.isNull());
    // Runs whatever is still queued. A paint or rebuild left over for the deleted dialog would
    // show up here and not in some later test.
    QCoreApplication::processEvents();
}

} // namespace

#include "test_RecogExportDlg.moc"
