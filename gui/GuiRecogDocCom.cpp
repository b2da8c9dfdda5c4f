#include "gui/GuiRecogDocCom.h"

#include "gui/CreateRecogDocDlg.h"
#include "gui/MainWindow.h"
#include "gui/QueryAudioFileDlg.h"
#include "kernel/AbstractDoc.h"
#include "kernel/Kernel.h"
#include "kernel/recogDoc/RecogDocCom.h"

#include "ToolsGui.h"

#include <QApplication>

namespace {

// The document is usually opened under a wait cursor; the user answers with
// the arrow, and the caller's cursor comes back afterwards.
class ArrowCursor
{
public:
    ArrowCursor() { QApplication::setOverrideCursor(Qt::ArrowCursor); }
    ~ArrowCursor() { QApplication::restoreOverrideCursor(); }
    ArrowCursor(const ArrowCursor &) = delete;
    ArrowCursor &operator=(const ArrowCursor &) = delete;
};

template <typename Dialog, typename Record>
void runDialog(Record &record)
{
    ArrowCursor arrow;
    Dialog dialog(&record, MainWindow::instance());
    dialog.exec();
}

} // namespace

GuiRecogDocCom::GuiRecogDocCom()
{
    if (!theKernel || !theKernel->recogDocCom())
        return;
    RecogDocCom *com = theKernel->recogDocCom();
    connect(com, &RecogDocCom::si_createFromAudioFile, this, &GuiRecogDocCom::on_createFromAudioFile);
    connect(com, &RecogDocCom::si_queryAudioFile, this, &GuiRecogDocCom::on_queryAudioFile);
    connect(com, &RecogDocCom::si_selectAudioFile, this, &GuiRecogDocCom::on_selectAudioFile);
}

void GuiRecogDocCom::on_createFromAudioFile(RecogContentInfo &info)
{
    // The record is the result: a cancel has cleared its accepted flag.
    runDialog<CreateRecogDocDlg>(info);
}

void GuiRecogDocCom::on_queryAudioFile(RecogDocComQueryAudioFile &info)
{
    runDialog<QueryAudioFileDlg>(info);
}

void GuiRecogDocCom::on_selectAudioFile(QString &sFileName)
{
    ArrowCursor arrow;
    const QString filter = AbstractDoc::fileTypes(0, true).openFilters.join(QStringLiteral(";;"));
    // The folder is remembered at the top level of the settings, as it always was.
    sFileName = getOpenFileNameRemembered(MainWindow::instance(), tr("Audio-Datei wählen"), sFileName, filter,
                                          QStringLiteral("lastFileDlgDir"), QStringLiteral("."));
}
