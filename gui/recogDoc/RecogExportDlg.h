#pragma once
// The modal dialog "Notenexport": target file and format, title, paper,
// margins, reading aids, division into systems and tempo of the score export
// of one recognition document, with a live page preview of the score as it
// will be written. The dialog edits the caller's copy of the export settings
// in place; OK builds the score when needed, writes the file and closes. The
// caller takes the copy into the document only after OK (recordExportSettings).
//
// Typed text and numbers rebuild the preview 500 ms after the last change;
// radio buttons, check boxes and the paper list rebuild on the next turn of
// the event loop; a new file name or format rebuilds nothing. GUI thread only.
#include <QDialog>
#include <QPageSize>
#include <QVector>

class QTimer;
class RecogDoc;
class RecogSel;
class RecogExport;
class RecogExportSettings;
class ScoreMiniPreview;
struct RecogExportDlgForm;

namespace VltHelper {
class GuiDataSync;
}

class RecogExportDlg : public QDialog
{
    Q_OBJECT
public:
    // doc and settings must outlive the dialog.
    RecogExportDlg(RecogDoc *doc, RecogExportSettings *settings, QWidget *parent = nullptr);
    ~RecogExportDlg() override;

    // The paper formats of the list, in its order.
    static const QVector<QPageSize::PageSizeId> &pageFormats();
    // A format's size in hundredths of a millimetre, rounded to whole millimetres.
    static QSize pageFormatSize(QPageSize::PageSizeId id);

    ScoreMiniPreview *preview() const;
    const RecogExport *scoreExport() const { return m_export; }

    // Opens the dialog on a copy of the document's export settings and, after
    // OK with changed settings, hands them to recordExportSettings with the
    // selection. True when the file was written.
    static bool exportDoc(RecogDoc *doc, QWidget *parent, RecogSel &sel);
    // Takes accepted export settings into the document as the undoable step
    // "Exporteinstellungen" of its editor (change flag 0x40); the selection is
    // set again afterwards. Nothing happens when they are equal.
    static void recordExportSettings(RecogDoc *doc, const RecogExportSettings &settings, RecogSel &sel);

public slots:
    void on_edFileName(QString s);
    void on_buFileName();
    void on_cbPageFormat(int nInd);
    void on_marginsChanged();
    void on_updateGui();
    void on_syncGuiChanged(QObject *pItem);
    void accept() override;
    void reject() override;

private:
    // Builds the score when the settings need it and shows it in the preview.
    void rebuildPreview();
    void storeGeometry();

    RecogExportDlgForm *ui;
    RecogDoc *doc;
    RecogExportSettings *settings;
    RecogExport *m_export;
    VltHelper::GuiDataSync *sync;
    QTimer *rebuildTimer;
};
