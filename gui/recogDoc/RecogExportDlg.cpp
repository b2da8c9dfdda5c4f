/*
 * Lets the user edit a copy of a document's export settings beside a live preview, writes the
 * score file on OK and records changed settings as an undoable step. The settings object is the
 * shared state: bound widgets and the slots write into it, then the sync object reports the change
 * and refreshes the widgets. on_updateGui hands the settings to the export object and starts the
 * timer, and rebuildPreview shows the newly built score. Refreshing widgets from code blocks their
 * signals, otherwise the slots would write half-updated values back.
 */
#include "RecogExportDlg.h"

#include "AppStatics.h"
#include "ConstGui.h"
#include "Rounding.h"
#include "ScoreMiniPreview.h"
#include "StaviraDoc.h"
#include "ToolsGui.h"
#include "ToolsMsgBox.h"
#include "WaitCursor.h"
#include "gui/panels/HelpField.h"
#include "kernel/recogDoc/RecogDoc.h"
#include "kernel/recogDoc/RecogEditor.h"
#include "kernel/recogDoc/RecogExport.h"
#include "kernel/recogDoc/RecogExportSettings.h"
#include "kernel/recogDoc/RecogOp.h"
#include "vltHelper/GuiDataSync.h"
#include "vltHelper/QDoubleSpinBoxX.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QSpinBox>
#include <QTabWidget>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

namespace {

const int REBUILD_DELAY_MS = 500;
// These two keys live in the application's QSettings, not in the document, so window geometry and
// the open-afterwards choice are the same for every document.
const QString KEY_GEOMETRY = QStringLiteral("geometry");
const QString KEY_OPEN_AFTER_EXPORT = QStringLiteral("openAfterExport");

// The dialog's key in the settings store.
QString storeKey(const QString &key)
{
    // With the key "geometry" the result is the dialogs group followed by
    // "/RecogExportDlg/geometry". Reading and writing both go through here, so the two paths
    // cannot drift apart.
    return SETTINGS_GRP_DIALOGS + QStringLiteral("/RecogExportDlg/") + key;
}

// The form is a plain struct without tr(). Naming the dialog's class as the context puts its texts
// in the same translation context as the tr() calls of the dialog.
QString trDlg(const char *text)
{
    return QCoreApplication::translate("RecogExportDlg", text);
}

// Returns the widget with its own type, so creating, naming and assigning it fit in one
// expression.
template <typename W>
W *named(W *widget, const char *name)
{
    widget->setObjectName(QLatin1String(name));
    return widget;
}

} // namespace

// The form of the dialog, built in code; every control carries its object name.
struct RecogExportDlgForm
{
    // These pointers hold nothing valid until setupUi has run. The objects belong to their Qt
    // parents, so deleting the form frees the struct alone and not the controls.
    QTabWidget *tabMain;
    QLineEdit *edFileName;
    QPushButton *buFileName;
    QButtonGroup *bgrpFormat;
    QRadioButton *rbFormatVltXML, *rbFormatMusicXML, *rbFormatPDF;
    HelpField *hfFormatVltXML, *hfFormatMusicXML, *hfFormatPDF;
    QLineEdit *edTitle;
    QComboBox *cbPageFormat;
    VltHelper::QDoubleSpinBoxX *dspPageW, *dspPageH;
    QButtonGroup *bgrpOrientation;
    QRadioButton *rbPortrait, *rbLandscape;
    VltHelper::QDoubleSpinBoxX *dspMarginTop, *dspMarginBottom, *dspMarginLeft, *dspMarginRight;
    QCheckBox *chkPageNumbers, *chkBarNumbers;
    QButtonGroup *bgrpFill;
    QRadioButton *rbFillOpt, *rbFillUniform;
    QSpinBox *spBarsPerSys, *spSysDistTop1, *spSysDistBetween;
    HelpField *hfDist;
    QButtonGroup *bgrpTempo;
    QRadioButton *rbTempoUniform, *rbTempoDynamic;
    ScoreMiniPreview *viewPreview;
    QCheckBox *chkOpenAfterExport;
    HelpField *hfDlg;
    QDialogButtonBox *buttonBox;

    void setupUi(QDialog *dlg);

private:
    static QGroupBox *group(const char *name, const char *title, QWidget *tab);
    static QLabel *buddyLabel(const char *text, QWidget *buddy);
    static QWidget *tab(QTabWidget *tabs, const char *name, const char *text);
};

// The tab must already have a layout, which tab() installs. Boxes stack in the order of the calls,
// and the returned box still needs a layout of its own.
QGroupBox *RecogExportDlgForm::group(const char *name, const char *title, QWidget *tab)
{
    auto *box = named(new QGroupBox(trDlg(title), tab), name);
    tab->layout()->addWidget(box);
    return box;
}

// The label starts without a parent and gets one when the caller adds it to a grid. The letter
// after "&" in the text becomes the shortcut that moves the focus to the buddy, so the buddy must
// exist first.
QLabel *RecogExportDlgForm::buddyLabel(const char *text, QWidget *buddy)
{
    auto *label = new QLabel(trDlg(text));
    label->setBuddy(buddy);
    return label;
}

// The layout made here becomes the page's layout through its constructor. group() appends to it,
// and setupUi relies on its being a QVBoxLayout when it casts.
QWidget *RecogExportDlgForm::tab(QTabWidget *tabs, const char *name, const char *text)
{
    auto *page = named(new QWidget, name);
    new QVBoxLayout(page);
    tabs->addTab(page, trDlg(text));
    return page;
}

// Creates and arranges the controls but sets no ranges, button ids or bindings; the dialog's
// constructor adds those. It must run once, before anything reads a member of the form.
void RecogExportDlgForm::setupUi(QDialog *dlg)
{
    dlg->setObjectName(QStringLiteral("RecogExportDlg"));
    dlg->setWindowTitle(trDlg("Notenexport"));
    dlg->resize(787, 477);
    auto *top = new QVBoxLayout(dlg);
    auto *mainRow = new QHBoxLayout;
    top->addLayout(mainRow, 1);

    tabMain = named(new QTabWidget(dlg), "tabMain");
    tabMain->setUsesScrollButtons(false);
    mainRow->addWidget(tabMain);

    // -- file
    QWidget *tab1 = tab(tabMain, "tab", "Datei");
    QGroupBox *grpFile = group("grpFileName", "&Dateiname", tab1);
    auto *fileRow = new QHBoxLayout(grpFile);
    edFileName = named(new QLineEdit(grpFile), "edFileName");
    buFileName = named(new QPushButton(QStringLiteral("..."), grpFile), "buFileName");
    fileRow->addWidget(edFileName);
    fileRow->addWidget(buFileName);
    QGroupBox *grpFormat = group("grpFormat", "Format", tab1);
    auto *formatGrid = new QGridLayout(grpFormat);
    // The group is no widget, so it belongs to the dialog and not to the box. It stays empty here;
    // the constructor adds the buttons together with their ids.
    bgrpFormat = named(new QButtonGroup(dlg), "bgrpFormat");
    rbFormatVltXML = named(new QRadioButton(trDlg("&Veltrano (VltXML)"), grpFormat), "rbFormatVltXML");
    rbFormatMusicXML = named(new QRadioButton(trDlg("&MusicXML"), grpFormat), "rbFormatMusicXML");
    rbFormatPDF = named(new QRadioButton(trDlg("&PDF"), grpFormat), "rbFormatPDF");
    hfFormatVltXML = named(new HelpField(grpFormat), "hfFormatVltXML");
    hfFormatMusicXML = named(new HelpField(grpFormat), "hfFormatMusicXML");
    hfFormatPDF = named(new HelpField(grpFormat), "hfFormatPDF");
    // Each radio button is paired with its own help field, so row i of the grid holds both: row 0
    // VltXML, row 1 MusicXML, row 2 PDF.
    const std::pair<QRadioButton *, HelpField *> formats[] = {
        {rbFormatVltXML, hfFormatVltXML}, {rbFormatMusicXML, hfFormatMusicXML}, {rbFormatPDF, hfFormatPDF}};
    for (int i = 0; i < 3; ++i) {
        formatGrid->addWidget(formats[i].first, i, 0);
        formatGrid->addWidget(formats[i].second, i, 1);
    }
    // Column 2 holds no widget. Giving it all the stretch keeps the buttons and help fields
    // together at the left.
    formatGrid->setColumnStretch(2, 1);
    // Has to follow the last group() call for this tab, because group() appends: a box added later
    // would land below the stretch instead of under the other boxes.
    static_cast<QVBoxLayout *>(tab1->layout())->addStretch();

    // -- layout
    QWidget *tab2 = tab(tabMain, "tab_2", "Layout");
    QGroupBox *grpTitle = group("grpTitle", "&Titel", tab2);
    edTitle = named(new QLineEdit(grpTitle), "edTitle");
    (new QHBoxLayout(grpTitle))->addWidget(edTitle);
    // Two lengths a row keep the tab as low as the others.
    QGroupBox *grpPaper = group("grpPageFormat", "Papierformat", tab2);
    auto *paperGrid = new QGridLayout(grpPaper);
    cbPageFormat = named(new QComboBox(grpPaper), "cbPageFormat");
    dspPageW = named(new VltHelper::QDoubleSpinBoxX(grpPaper), "dspPageW");
    dspPageH = named(new VltHelper::QDoubleSpinBoxX(grpPaper), "dspPageH");
    bgrpOrientation = named(new QButtonGroup(dlg), "bgrpOrientation");
    rbPortrait = named(new QRadioButton(trDlg("Ho&chformat"), grpPaper), "rbPortrait");
    rbLandscape = named(new QRadioButton(trDlg("&Querformat"), grpPaper), "rbLandscape");
    // The grid has four columns, label and box twice. The list spans all four, and each
    // orientation button below spans two, so they line up with the width and height pairs.
    paperGrid->addWidget(cbPageFormat, 0, 0, 1, 4);
    paperGrid->addWidget(buddyLabel("&Breite:", dspPageW), 1, 0);
    paperGrid->addWidget(dspPageW, 1, 1);
    paperGrid->addWidget(buddyLabel("&Höhe:", dspPageH), 1, 2);
    paperGrid->addWidget(dspPageH, 1, 3);
    paperGrid->addWidget(rbPortrait, 2, 0, 1, 2);
    paperGrid->addWidget(rbLandscape, 2, 2, 1, 2);
    QGroupBox *grpMargins = group("grpMargins", "Ränder", tab2);
    auto *marginGrid = new QGridLayout(grpMargins);
    dspMarginTop = named(new VltHelper::QDoubleSpinBoxX(grpMargins), "dspMarginTop");
    dspMarginBottom = named(new VltHelper::QDoubleSpinBoxX(grpMargins), "dspMarginBottom");
    dspMarginLeft = named(new VltHelper::QDoubleSpinBoxX(grpMargins), "dspMarginLeft");
    dspMarginRight = named(new VltHelper::QDoubleSpinBoxX(grpMargins), "dspMarginRight");
    marginGrid->addWidget(buddyLabel("&Oben:", dspMarginTop), 0, 0);
    marginGrid->addWidget(dspMarginTop, 0, 1);
    marginGrid->addWidget(buddyLabel("&Unten:", dspMarginBottom), 0, 2);
    marginGrid->addWidget(dspMarginBottom, 0, 3);
    marginGrid->addWidget(buddyLabel("&Links:", dspMarginLeft), 1, 0);
    marginGrid->addWidget(dspMarginLeft, 1, 1);
    marginGrid->addWidget(buddyLabel("&Rechts:", dspMarginRight), 1, 2);
    marginGrid->addWidget(dspMarginRight, 1, 3);
    QGroupBox *grpAids = group("grpReadingAids", "Lesehilfen", tab2);
    auto *aidsRow = new QHBoxLayout(grpAids);
    chkPageNumbers = named(new QCheckBox(trDlg("&Seitenzahlen"), grpAids), "chkPageNumbers");
    chkBarNumbers = named(new QCheckBox(trDlg("Takt&nummern"), grpAids), "chkBarNumbers");
    aidsRow->addWidget(chkPageNumbers);
    aidsRow->addWidget(chkBarNumbers);
    aidsRow->addStretch();
    static_cast<QVBoxLayout *>(tab2->layout())->addStretch();

    // -- systems
    QWidget *tab3 = tab(tabMain, "tab_3", "Systemaufteilung");
    QGroupBox *grpFill = group("grpBarsPerSystem", "Takte je System", tab3);
    auto *fillGrid = new QGridLayout(grpFill);
    bgrpFill = named(new QButtonGroup(dlg), "bgrpFill");
    rbFillOpt = named(new QRadioButton(trDlg("&Optimale Füllung"), grpFill), "rbFillOpt");
    rbFillUniform = named(new QRadioButton(trDlg("&Einheitlich"), grpFill), "rbFillUniform");
    spBarsPerSys = named(new QSpinBox(grpFill), "spBarsPerSys");
    fillGrid->addWidget(rbFillOpt, 0, 0);
    fillGrid->addWidget(rbFillUniform, 1, 0);
    fillGrid->addWidget(spBarsPerSys, 1, 1);
    fillGrid->setColumnStretch(2, 1);
    QGroupBox *grpDist = group("grpDistances", "Zusätzliche Abstände", tab3);
    auto *distGrid = new QGridLayout(grpDist);
    spSysDistTop1 = named(new QSpinBox(grpDist), "spSysDistTop1");
    spSysDistBetween = named(new QSpinBox(grpDist), "spSysDistBetween");
    hfDist = named(new HelpField(grpDist), "hfDist");
    distGrid->addWidget(buddyLabel("Vor dem &ersten System:", spSysDistTop1), 0, 0);
    distGrid->addWidget(spSysDistTop1, 0, 1);
    distGrid->addWidget(hfDist, 0, 2);
    distGrid->addWidget(buddyLabel("&Zwischen Systemen:", spSysDistBetween), 1, 0);
    distGrid->addWidget(spSysDistBetween, 1, 1);
    distGrid->setColumnStretch(3, 1);
    static_cast<QVBoxLayout *>(tab3->layout())->addStretch();

    // -- tempo
    QWidget *tab4 = tab(tabMain, "tab_4", "Tempo");
    QGroupBox *grpTempo = group("grpTempo", "Tempo", tab4);
    auto *tempoColumn = new QVBoxLayout(grpTempo);
    bgrpTempo = named(new QButtonGroup(dlg), "bgrpTempo");
    rbTempoUniform =
        named(new QRadioButton(trDlg("&Gleichförmig (Mittelwert des Originals)"), grpTempo), "rbTempoUniform");
    rbTempoDynamic = named(new QRadioButton(trDlg("Mit &Schwankungen (wie Original)"), grpTempo), "rbTempoDynamic");
    tempoColumn->addWidget(rbTempoUniform);
    tempoColumn->addWidget(rbTempoDynamic);
    static_cast<QVBoxLayout *>(tab4->layout())->addStretch();

    // -- the preview column takes all extra width
    auto *previewColumn = new QVBoxLayout;
    auto *previewTitle = new QHBoxLayout;
    previewTitle->addStretch();
    previewTitle->addWidget(named(new QLabel(trDlg("<b>Vorschau</b>"), dlg), "lbPreview"));
    previewTitle->addStretch();
    previewColumn->addLayout(previewTitle);
    viewPreview = named(new ScoreMiniPreview(dlg), "viewPreview");
    previewColumn->addWidget(viewPreview, 1);
    mainRow->addLayout(previewColumn, 1);

    // -- bottom row
    auto *bottom = new QHBoxLayout;
    chkOpenAfterExport = named(new QCheckBox(trDlg("Datei &öffnen nach dem Export"), dlg), "chkOpenAfterExport");
    hfDlg = named(new HelpField(dlg), "hfDlg");
    buttonBox = named(new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, dlg), "buttonBox");
    bottom->addWidget(chkOpenAfterExport);
    bottom->addStretch();
    bottom->addWidget(hfDlg);
    bottom->addWidget(buttonBox);
    top->addLayout(bottom);
    // accept is virtual, so although the connection names QDialog, OK runs the dialog's own accept
    // with its overwrite question and export. The same goes for reject in the next connection.
    QObject::connect(buttonBox, &QDialogButtonBox::accepted, dlg, &QDialog::accept);
    QObject::connect(buttonBox, &QDialogButtonBox::rejected, dlg, &QDialog::reject);

    // The tab key follows this array, page by page and then the bottom row. A new control has to
    // be entered here at its place.
    const QWidget *order[] = {tabMain, edFileName, buFileName, rbFormatVltXML, rbFormatMusicXML, rbFormatPDF,
                              edTitle, cbPageFormat, dspPageW, dspPageH, rbPortrait, rbLandscape, dspMarginTop,
                              dspMarginBottom, dspMarginLeft, dspMarginRight, chkPageNumbers, chkBarNumbers,
                              rbFillOpt, rbFillUniform, spBarsPerSys, spSysDistTop1, spSysDistBetween,
                              rbTempoUniform, rbTempoDynamic, chkOpenAfterExport, viewPreview};
    // Each call puts the second widget right after the first, so the pairs must run from front to
    // back: first tabMain to edFileName, then edFileName to buFileName, and so on.
    for (size_t i = 1; i < std::size(order); ++i)
        QWidget::setTabOrder(const_cast<QWidget *>(order[i - 1]), const_cast<QWidget *>(order[i]));
}

// ---- the dialog

const QVector<QPageSize::PageSizeId> &RecogExportDlg::pageFormats()
{
    // The position in this list is also the index in the combo box: the constructor fills the box
    // from it, and two slots translate between index and size by it. Reordering it here therefore
    // keeps them consistent.
    static const QVector<QPageSize::PageSizeId> list = {QPageSize::A4, QPageSize::A5,     QPageSize::A3,
                                                        QPageSize::B4, QPageSize::B5,     QPageSize::Letter,
                                                        QPageSize::Legal, QPageSize::Tabloid};
    return list;
}

QSize RecogExportDlg::pageFormatSize(QPageSize::PageSizeId id)
{
    // A4 gives 210 x 297 mm and so 21000 x 29700. Letter, 215.9 x 279.4 mm, becomes 21600 x 27900.
    // on_updateGui compares with these rounded sizes, so both directions must use this method.
    const QSizeF mm = QPageSize::size(id, QPageSize::Millimeter);
    return QSize(roundQt(mm.width()) * 100, roundQt(mm.height()) * 100);
}

// The order of the steps matters: controls get their ranges and ids before they are bound, and the
// bindings exist before on_updateGui passes the settings to the export, which in turn comes before
// the first build.
RecogExportDlg::RecogExportDlg(RecogDoc *doc, RecogExportSettings *settings, QWidget *parent)
    : QDialog(parent), ui(new RecogExportDlgForm), doc(doc), settings(settings)
{
    // 1. the form
    ui->setupUi(this);
    updateContextHelpButton(this);
    ui->tabMain->setCurrentIndex(0);

    // 2. the export, the binding and the rebuild timer
    m_export = new RecogExport(this);
    sync = new VltHelper::GuiDataSync(this);
    rebuildTimer = new QTimer(this);
    rebuildTimer->setObjectName(QStringLiteral("rebuildTimer"));
    rebuildTimer->setSingleShot(true);
    connect(rebuildTimer, &QTimer::timeout, this, &RecogExportDlg::rebuildPreview);

    // 3. file, format and paper list
    connect(ui->edFileName, &QLineEdit::textChanged, this, &RecogExportDlg::on_edFileName);
    // Limits the button to the width of its three dots plus 20 pixels, which leaves the rest of
    // the row to the name field.
    ui->buFileName->setMaximumWidth(ui->buFileName->fontMetrics().horizontalAdvance(ui->buFileName->text()) + 20);
    connect(ui->buFileName, &QPushButton::clicked, this, &RecogExportDlg::on_buFileName);
    ui->bgrpFormat->addButton(ui->rbFormatVltXML, RecogExportSettings::FORMAT_VLTX);
    ui->bgrpFormat->addButton(ui->rbFormatMusicXML, RecogExportSettings::FORMAT_MUSICXML);
    ui->bgrpFormat->addButton(ui->rbFormatPDF, RecogExportSettings::FORMAT_PDF);
    for (QPageSize::PageSizeId id : pageFormats())
        ui->cbPageFormat->addItem(QPageSize::name(id));
    // Connected only after the list is filled. The first item added to an empty combo box becomes
    // current and signals it, which would overwrite the page size in the settings with A4.
    connect(ui->cbPageFormat, qOverload<int>(&QComboBox::currentIndexChanged), this,
            &RecogExportDlg::on_cbPageFormat);

    // 4. lengths in hundredths of a millimetre shown in millimetres
    for (VltHelper::QDoubleSpinBoxX *box : {ui->dspPageW, ui->dspPageH, ui->dspMarginTop, ui->dspMarginBottom,
                                            ui->dspMarginLeft, ui->dspMarginRight}) {
        box->setRange(1.0, 99999.0);
        // The boxes hold hundredths and only display millimetres: a value of 2000 appears as 20.00
        // mm. Code that reads or sets value() therefore must not convert.
        box->setScale(0.01);
        box->setSuffix(QStringLiteral(" mm"));
        // A length counts once typed (Enter or leaving the box): every taken
        // value rewrites the bound boxes, which would break a number still
        // being typed ("50." became "50.00" before the next digit).
        box->setKeyboardTracking(false);
    }
    // A separate loop after the ranges are set, because setRange can move a value and signal it.
    // on_marginsChanged would then write the boxes' starting values over the margins in the
    // settings.
    for (VltHelper::QDoubleSpinBoxX *box :
         {ui->dspMarginTop, ui->dspMarginBottom, ui->dspMarginLeft, ui->dspMarginRight})
        connect(box, qOverload<double>(&QDoubleSpinBox::valueChanged), this, &RecogExportDlg::on_marginsChanged);
    // In these three pairs id 1 is the button that matches the bool bound in step 5: landscape,
    // uniform filling, dynamic tempo. Swapping ids would invert the setting.
    ui->bgrpOrientation->addButton(ui->rbPortrait, 0);
    ui->bgrpOrientation->addButton(ui->rbLandscape, 1);
    ui->bgrpFill->addButton(ui->rbFillOpt, 0);
    ui->bgrpFill->addButton(ui->rbFillUniform, 1);
    ui->bgrpTempo->addButton(ui->rbTempoUniform, 0);
    ui->bgrpTempo->addButton(ui->rbTempoDynamic, 1);
    ui->spBarsPerSys->setRange(1, 999);
    ui->spSysDistTop1->setRange(-99, 99);
    ui->spSysDistBetween->setRange(-99, 99);
    ui->hfFormatVltXML->setHelpText(
        tr("<p>Zur Weiterverwendung im Notenprogramm von Veltrano und in seinen Notenlese-Programmen</p>"));
    ui->hfFormatMusicXML->setHelpText(tr("<p>Zur Weiterverwendung mit Software anderer Hersteller</p>"));
    ui->hfFormatPDF->setHelpText(tr("<p>Zum Ausdrucken</p>"));
    ui->hfDist->setHelpText(
        tr("<p>Diese Abstände wirken zusätzlich zu denen, die Sie unter 'Stimmen einrichten' einstellen.</p>"));
    ui->hfDlg->setHelpText(
        tr("<h3>Hinweise:</h3><p>- Alle <b>Exporteinstellungen</b> werden in der <b>trellune-Projektdatei</b> mit "
           "abgespeichert. Sie können also später ohne Probleme einen identischen Export wiederholen.</p><p>- Die "
           "<b>Größe der Noten</b> (Notenlinienabstand) stellen Sie unter 'Stimmen einrichten' (Spalte "
           "'Notenlinien') ein.</p>"));

    // 5. the bindings
    sync->addButtonGroup(ui->bgrpFormat, &settings->format);
    // The bindings take the addresses of the fields, so the settings object must stay where it is
    // while the dialog lives. File name, paper list and margins have no binding here; their own
    // slots write them.
    sync->addLineEdit(ui->edTitle, &settings->title);
    sync->addDoubleSpinBoxX(ui->dspPageW, &settings->pageWidth);
    sync->addDoubleSpinBoxX(ui->dspPageH, &settings->pageHeight);
    sync->addButtonGroupBool(ui->bgrpOrientation, &settings->landscape);
    sync->addButtonGroupBool(ui->bgrpFill, &settings->uniformFill);
    sync->addButtonGroupBool(ui->bgrpTempo, &settings->dynamicTempo);
    sync->addCheckBox(ui->chkPageNumbers, &settings->pageNumbers);
    sync->addCheckBox(ui->chkBarNumbers, &settings->barNumbers);
    sync->addSpinBox(ui->spBarsPerSys, &settings->barsPerSystem);
    sync->addSpinBox(ui->spSysDistTop1, &settings->sysDistTop);
    sync->addSpinBox(ui->spSysDistBetween, &settings->sysDistBetween);

    // 6. what depends on several fields
    connect(sync, &VltHelper::GuiDataSync::si_updateGui, this, &RecogExportDlg::on_updateGui);
    // Called once by hand to fill the unbound controls and to give the export its settings; the
    // question in step 7 depends on that.
    on_updateGui();
    // Connected after the first fill, so that setting up the controls queues no rebuild of its
    // own.
    connect(sync, &VltHelper::GuiDataSync::si_guiChanged, this, &RecogExportDlg::on_syncGuiChanged);

    // 7. the preview at once
    if (m_export->needsRebuild())
        rebuildPreview();

    // 8. stored state
    QSettings store;
    // This box has no field in the export settings, so it is restored here and written back by
    // accept after a successful export.
    ui->chkOpenAfterExport->setChecked(store.value(storeKey(KEY_OPEN_AFTER_EXPORT), false).toBool());
    // The size hint is the fallback. On the first start there is no stored geometry, and
    // restoreGeometry leaves the size alone when given an empty array; otherwise the stored
    // geometry wins.
    resize(sizeHint());
    restoreGeometry(store.value(storeKey(KEY_GEOMETRY)).toByteArray());
}

RecogExportDlg::~RecogExportDlg()
{
    // The preview lets go of the score before the export closes its documents,
    // so nothing paints a closed document.
    rebuildTimer->stop();
    ui->viewPreview->setDocFitWidth(nullptr);
    // Deleting the export by hand also takes it off the dialog's list of children, so QObject does
    // not delete it a second time. Left to QObject, it would go only after this body had ended.
    delete m_export;
    m_export = nullptr;
    // Comes last because the preview is reached through it above. The controls themselves are
    // destroyed afterwards with the dialog.
    delete ui;
}

ScoreMiniPreview *RecogExportDlg::preview() const
{
    return ui->viewPreview;
}

// The timer, the deferred call after a click, the constructor and accept all end up here.
// Whichever comes first builds, and the later ones find nothing to do and return.
void RecogExportDlg::rebuildPreview()
{
    // Stops a pending timeout, since this call already does its work. After a click both the timer
    // and the deferred call are usually waiting.
    rebuildTimer->stop();
    if (!m_export->needsRebuild())
        return;
    WaitCursor wait;
    // The build runs in the GUI thread, so the dialog does not react until it is done; the wait
    // cursor lasts until the method returns.
    ui->viewPreview->setDocFitWidth(m_export->buildDoc(doc));
}

// Runs on each change of the text. The suffix is split off before updateGui, because on_updateGui
// then puts the settings' name back into the field.
void RecogExportDlg::on_edFileName(QString s)
{
    settings->fileName = s;
    settings->splitSuffix();
    // Passing the line edit as the source marks the change as typing, so on_syncGuiChanged queues
    // no immediate rebuild.
    sync->emitGuiChanged(ui->edFileName);
    sync->updateGui();
}

void RecogExportDlg::on_buFileName()
{
    QStringList filters;
    for (int format : {RecogExportSettings::FORMAT_VLTX, RecogExportSettings::FORMAT_MUSICXML,
                       RecogExportSettings::FORMAT_PDF})
        filters << RecogExportSettings::fileFilter(format);
    // Preselects the filter of the current format when the file dialog opens.
    QString selected = RecogExportSettings::fileFilter(settings->format);
    const QString file =
        getSaveFileNameRemembered(this, tr("Exportdatei auswählen"), settings->fileNameWithSuffix(),
                                  filters.join(QStringLiteral(";;")), QStringLiteral("app/lastFileDlgExportDir"),
                                  AppStatics::stdDocDir(), &selected);
    // An empty name means the user cancelled; the settings keep their old file name and nothing is
    // signalled.
    if (file.isEmpty())
        return;
    settings->fileName = file;
    settings->splitSuffix();
    sync->emitGuiChanged(ui->edFileName);
    sync->updateGui();
}

void RecogExportDlg::on_cbPageFormat(int nInd)
{
    // The index is -1 when no format is selected, as for a page size typed by hand. The size in
    // the settings must then stay as it is.
    if (nInd < 0 || nInd >= pageFormats().size())
        return;
    const QSize size = pageFormatSize(pageFormats().at(nInd));
    // Only width and height are written; the landscape setting stays untouched. The refresh below
    // brings the two length boxes in line.
    settings->pageWidth = size.width();
    settings->pageHeight = size.height();
    sync->emitGuiChanged(ui->cbPageFormat);
    sync->updateGui();
}

void RecogExportDlg::on_marginsChanged()
{
    // QMargins takes left, top, right, bottom, unlike the order of the boxes on the form. All four
    // boxes are read whichever one changed, so the other three must already show the settings'
    // values.
    settings->margins = QMargins(roundHalfAwaySat(ui->dspMarginLeft->value()),
                                 roundHalfAwaySat(ui->dspMarginTop->value()),
                                 roundHalfAwaySat(ui->dspMarginRight->value()),
                                 roundHalfAwaySat(ui->dspMarginBottom->value()));
    // sender() is the spin box that changed, which on_syncGuiChanged treats as typing. Called
    // directly instead of by a signal, it would be null and be treated the same way.
    sync->emitGuiChanged(sender());
    sync->updateGui();
}

// Runs after every refresh by the sync object and carries the settings to what has no simple
// binding. It may run often, so each step must give the same result when repeated.
void RecogExportDlg::on_updateGui()
{
    // 1. the file name as the settings hold it (a typed suffix is gone)
    if (ui->edFileName->text() != settings->fileName) {
        // setText puts the cursor at the end, so it is called only when the texts differ, and
        // typing in the middle of a name is not disturbed. The blocker keeps it from calling
        // on_edFileName again.
        const QSignalBlocker block(ui->edFileName);
        ui->edFileName->setText(settings->fileName);
    }
    // 2. the paper format of that size, else none
    {
        // 21000 x 29700 finds A4 at index 0. With 21000 x 30000, or with the two sides swapped,
        // nothing matches and the index stays -1, which leaves the list without a selection.
        const QSize size(roundHalfAwaySat(settings->pageWidth), roundHalfAwaySat(settings->pageHeight));
        int index = -1;
        for (int i = 0; i < pageFormats().size() && index < 0; ++i)
            if (pageFormatSize(pageFormats().at(i)) == size)
                index = i;
        // Without the blocker, selecting the entry would run on_cbPageFormat, which writes the
        // size and refreshes again from inside this refresh.
        const QSignalBlocker block(ui->cbPageFormat);
        ui->cbPageFormat->setCurrentIndex(index);
    }
    // 3. the margins
    const std::pair<VltHelper::QDoubleSpinBoxX *, int> margins[] = {
        {ui->dspMarginTop, settings->margins.top()},
        {ui->dspMarginBottom, settings->margins.bottom()},
        {ui->dspMarginLeft, settings->margins.left()},
        {ui->dspMarginRight, settings->margins.right()}};
    for (const auto &m : margins) {
        // The boxes are set one after the other. If the first one signalled, on_marginsChanged
        // would read the three others, still holding old values, and write those over the new
        // margins.
        const QSignalBlocker block(m.first);
        m.first->setValue(m.second);
    }
    // 4. bars per system only for uniform systems
    ui->spBarsPerSys->setEnabled(settings->uniformFill);
    // 5. the export, and the preview 500 ms after the last change
    m_export->setSettings(*settings);
    // Starting a running timer starts its delay afresh: changes at 0 and 300 ms lead to one build
    // at about 800 ms. If the need is gone by then, rebuildPreview returns without building.
    if (m_export->needsRebuild())
        rebuildTimer->start(REBUILD_DELAY_MS);
}

void RecogExportDlg::on_syncGuiChanged(QObject *pItem)
{
    // Typing rebuilds through the timer only; a click rebuilds on the next turn.
    if (!pItem || qobject_cast<QLineEdit *>(pItem) || qobject_cast<QAbstractSpinBox *>(pItem))
        return;
    // The delay of 0 is needed for the order: the slots here call emitGuiChanged before updateGui,
    // so a direct call would ask the export before on_updateGui has given it the new settings.
    QTimer::singleShot(0, this, &RecogExportDlg::rebuildPreview);
}

// Closes the dialog only when the file was written. Declining to overwrite or a failed export
// returns early, with the dialog and its settings unchanged.
void RecogExportDlg::accept()
{
    // 1. a change within the last 500 ms is built first
    if (m_export->needsRebuild())
        rebuildPreview();
    // 2. never overwrite without the OK answer
    const QString path = settings->fileNameWithSuffix();
    if (QFileInfo::exists(path)
        && msgBoxQuestion(this, tr("Notenexport"), tr("Datei existiert bereits."),
                          tr("Zieldatei '%1' ist bereits vorhanden.\n\nÜberschreiben?").arg(path),
                          QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Cancel)
               != QMessageBox::Ok)
        return;
    // 3. the export
    QString error;
    // Created after the overwrite question, so the wait cursor does not cover that message box.
    WaitCursor wait;
    // The export is given the preview widget itself, so the build in step 1 has to come first for
    // the preview to show the current score.
    const bool ok = m_export->exportToFile(ui->viewPreview, error);
    // Restored before the result is looked at, so the error box appears with the normal cursor.
    wait.restore();
    if (!ok) {
        // 5. the dialog stays open for a correction
        msgBoxCritical(this, QString(), tr("Notenexport"), error, QMessageBox::Ok);
        return;
    }
    // 4. done
    if (ui->chkOpenAfterExport->isChecked())
        QDesktopServices::openUrl(QUrl::fromLocalFile(path));
    QSettings().setValue(storeKey(KEY_OPEN_AFTER_EXPORT), ui->chkOpenAfterExport->isChecked());
    // Both exits store the geometry, here and in reject; a failed export stores nothing because
    // the dialog is still open.
    storeGeometry();
    QDialog::accept();
}

// Cancel, the Escape key and closing the window all arrive here. The edited settings need no
// undoing, since they are the caller's copy.
void RecogExportDlg::reject()
{
    storeGeometry();
    QDialog::reject();
}

void RecogExportDlg::storeGeometry()
{
    QSettings().setValue(storeKey(KEY_GEOMETRY), saveGeometry());
}

// ---- the caller's side

bool RecogExportDlg::exportDoc(RecogDoc *doc, QWidget *parent, RecogSel &sel)
{
    if (!doc)
        return false;
    // Declared before the dialog and therefore destroyed after it, which the bindings need because
    // they point into this object.
    RecogExportSettings copy = doc->exportSettings();
    RecogExportDlg dlg(doc, &copy, parent);
    if (dlg.exec() != QDialog::Accepted)
        return false;
    // Reached only after an accepted dialog, so edits made before a cancel are dropped with the
    // copy. The result is true even if the settings did not change and no step was recorded.
    recordExportSettings(doc, copy, sel);
    return true;
}

void RecogExportDlg::recordExportSettings(RecogDoc *doc, const RecogExportSettings &settings, RecogSel &sel)
{
    // Equal settings return before the operation is made, so exporting twice with the same
    // settings adds no empty step to the undo list.
    if (!doc || doc->exportSettings() == settings)
        return;
    doc->editor()->doOp(new RecogOpRecogExportSett(doc, sel, settings), tr("Exporteinstellungen"), sel);
}
