/*
 * Shows one list row per subwindow and acts on the selected rows. The constructor builds the form,
 * fills the list and m_windows together, then writes the titles, selects the current view's row
 * and sets the buttons. Each action turns its rows into windows through m_windows just before use,
 * because a save or close may let other windows go. The slots are tied to the widgets by name
 * only.
 */
#include "gui/WindowDlg.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QSpacerItem>
#include <QVBoxLayout>

#include "GuiDocManager.h"
#include "Rounding.h"
#include "ToolsGui.h"
#include "gui/views/AbstractView.h"

// The dialog's form, with the object names and texts of its designer form.
struct Ui_WindowDlg
{
    // Plain pointers that this struct does not own: the widgets and layouts belong to the dialog
    // through Qt's parent chain and are deleted with it.
    QHBoxLayout *horizontalLayout;
    QListWidget *listWnd;
    QVBoxLayout *verticalLayout;
    QPushButton *buAct;
    QPushButton *buSave;
    QPushButton *buWndClose;
    QPushButton *buFinished;

    void setupUi(QDialog *dialog)
    {
        dialog->setObjectName(QStringLiteral("WindowDlg"));
        dialog->resize(411, 273);
        horizontalLayout = new QHBoxLayout(dialog);
        horizontalLayout->setObjectName(QStringLiteral("horizontalLayout"));
        listWnd = new QListWidget(dialog);
        listWnd->setObjectName(QStringLiteral("listWnd"));
        horizontalLayout->addWidget(listWnd);
        verticalLayout = new QVBoxLayout;
        verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
        buAct = new QPushButton(dialog);
        buAct->setObjectName(QStringLiteral("buAct"));
        buAct->setDefault(true);
        verticalLayout->addWidget(buAct);
        buSave = new QPushButton(dialog);
        buSave->setObjectName(QStringLiteral("buSave"));
        verticalLayout->addWidget(buSave);
        buWndClose = new QPushButton(dialog);
        buWndClose->setObjectName(QStringLiteral("buWndClose"));
        verticalLayout->addWidget(buWndClose);
        // Takes up the spare height, so the last button stays at the bottom.
        verticalLayout->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding));
        buFinished = new QPushButton(dialog);
        buFinished->setObjectName(QStringLiteral("buFinished"));
        verticalLayout->addWidget(buFinished);
        horizontalLayout->addLayout(verticalLayout);

        QWidget::setTabOrder(listWnd, buAct);
        QWidget::setTabOrder(buAct, buSave);
        QWidget::setTabOrder(buSave, buWndClose);
        QWidget::setTabOrder(buWndClose, buFinished);

        dialog->setWindowTitle(QCoreApplication::translate("WindowDlg", "Fenster"));
        buAct->setText(QCoreApplication::translate("WindowDlg", "&Aktivieren"));
        buSave->setText(QCoreApplication::translate("WindowDlg", "&Speichern"));
        buWndClose->setText(QCoreApplication::translate("WindowDlg", "&Fenster schließen"));
        buFinished->setText(QCoreApplication::translate("WindowDlg", "Fertig"));
        // Ends with reject, whereas activating a window ends with accept, so the dialog's result
        // tells the two apart.
        QObject::connect(buFinished, &QPushButton::clicked, dialog, &QDialog::reject);
        // Connects slots such as on_buAct_clicked by the object names set above, so it must follow
        // them. Renaming a widget or a slot still compiles but silently cuts the connection.
        QMetaObject::connectSlotsByName(dialog);
    }
};

WindowDlg::WindowDlg(GuiDocManager *docManager, QWidget *parent)
    : QDialog(parent), m_docManager(docManager), ui(std::make_unique<Ui_WindowDlg>())
{
    ui->setupUi(this);
    updateContextHelpButton(this);
    const QSize hint = sizeHint();
    // Replaces the form's 411 by 273: a hint of 300 by 200 gives 450 by 300.
    resize(roundHalfAway(hint.width() * 1.5), roundHalfAway(hint.height() * 1.5));
    ui->listWnd->setSelectionMode(QAbstractItemView::ExtendedSelection);
    if (m_docManager) {
        for (QMdiSubWindow *wnd : m_docManager->splitArea()->subWindowList()) {
            // The list owns the item and appends it here; its text stays empty until refreshTexts.
            auto *item = new QListWidgetItem(QIcon(), QString(), ui->listWnd);
            item->setData(Qt::UserRole, QVariant::fromValue(wnd));
            m_windows.insert(item, wnd);
        }
    }
    refreshTexts();
    makeCurrViewItemCurrent();
    // Called by hand because no selection signal comes when the list is empty or no row matches
    // the current view; the buttons would stay enabled.
    on_listWnd_itemSelectionChanged();
}

// Defined here, where Ui_WindowDlg is complete, since the unique_ptr has to delete it.
WindowDlg::~WindowDlg() = default;

QMdiSubWindow *WindowDlg::subWindowOf(QListWidgetItem *item) const { return m_windows.value(item); }

// Rewrites every row, not just the one acted on; a row whose window has gone keeps its last title.
void WindowDlg::refreshTexts()
{
    for (int row = 0; row < ui->listWnd->count(); ++row) {
        QListWidgetItem *item = ui->listWnd->item(row);
        if (QMdiSubWindow *wnd = subWindowOf(item))
            item->setText(effectiveWindowTitle(wnd));
    }
}

// In this selection mode, making a row current also selects it, so the buttons follow through
// itemSelectionChanged. Without a matching row the selection stays as it is.
void WindowDlg::makeCurrViewItemCurrent()
{
    QMdiSubWindow *curr = m_docManager ? GuiDocManager::subWindowOf(m_docManager->currView()) : nullptr;
    for (int row = 0; curr && row < ui->listWnd->count(); ++row) {
        if (subWindowOf(ui->listWnd->item(row)) == curr) {
            ui->listWnd->setCurrentRow(row);
            return;
        }
    }
}

// Activating needs exactly one row, saving and closing at least one: with three rows selected only
// the activate button is off.
void WindowDlg::on_listWnd_itemSelectionChanged()
{
    const int n = ui->listWnd->selectedItems().size();
    ui->buAct->setEnabled(n == 1);
    ui->buSave->setEnabled(n >= 1);
    ui->buWndClose->setEnabled(n >= 1);
}

void WindowDlg::activate(QListWidgetItem *item)
{
    QMdiSubWindow *wnd = subWindowOf(item);
    if (!wnd || !m_docManager)
        return;
    m_docManager->splitArea()->setActiveSubWindow(wnd);
    accept();
}

void WindowDlg::on_buAct_clicked()
{
    const QList<QListWidgetItem *> selected = selectedListItems(ui->listWnd);
    if (!selected.isEmpty())
        activate(selected.first());
}

void WindowDlg::on_listWnd_itemDoubleClicked(QListWidgetItem *pItem) { activate(pItem); }

void WindowDlg::on_buSave_clicked()
{
    if (!m_docManager)
        return;
    for (QListWidgetItem *item : selectedListItems(ui->listWnd)) {
        QMdiSubWindow *wnd = subWindowOf(item);
        auto *view = wnd ? qobject_cast<AbstractView *>(wnd->widget()) : nullptr;
        if (!view || !view->doc())
            continue;
        // A failed save ends the loop: projects saved before it stay saved, later rows are not
        // tried.
        if (!m_docManager->saveDoc(view->doc(), false))
            break;
        refreshTexts();
    }
}

void WindowDlg::on_buWndClose_clicked()
{
    if (!m_docManager)
        return;
    // Items are deleted on the way: hold them guarded by their windows.
    const QList<QListWidgetItem *> selected = selectedListItems(ui->listWnd);
    // Runs parallel to selected: windows[i] belongs to selected[i]. A window destroyed while an
    // earlier one closes reads as null at its turn.
    QList<QPointer<QMdiSubWindow>> windows;
    for (QListWidgetItem *item : selected)
        windows << QPointer<QMdiSubWindow>(subWindowOf(item));
    for (int i = 0; i < selected.size(); ++i) {
        QListWidgetItem *item = selected[i];
        QMdiSubWindow *wnd = windows[i];
        auto *view = wnd ? qobject_cast<AbstractView *>(wnd->widget()) : nullptr;
        // With A, B and C selected and B cancelled, A's row is already gone while B and C keep
        // theirs.
        if (view && !m_docManager->closeView(view))
            return;
        // Closed now, or gone before its turn.
        m_windows.remove(item);
        // The map entry goes first because the item's address is its key. Deleting the item also
        // takes it out of the list.
        delete item;
        refreshTexts();
    }
    makeCurrViewItemCurrent();
}
