/*
 * Shows a settings dialog whose page list and page stack are tied together by names: a list entry
 * stores the object name of the page it leads to. The constructor builds the form, fills the list,
 * adds the pages and then restores the page named in the settings store. A choice in the list goes
 * through on_liPages to a queued activatePage, which sets both the list's selection and the
 * visible page. The destructor stores the visible page's name in the settings group that the
 * constructor opened.
 */
#include "gui/ConfigDlg.h"

#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QSettings>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "ConstGui.h"
#include "ToolsGui.h"
#include "gui/ConfigExpertPage.h"
#include "gui/ConfigPlaybackPage.h"
#include "gui/HelpRequests.h"
#include "gui/app/Gui.h"
#include "gui/managers/HelpManager.h"
#include "gui/managers/ConfigManager.h"
#include "vltHelper/GuiDataSync.h"

namespace {

const QString KEY_CURRENT_TAB = QStringLiteral("currentTab");

QString trDlg(const char *text)
{
    return QCoreApplication::translate("ConfigDlg", text);
}

} // namespace

// The form of the dialog, built in code; every control carries its object name.
struct ConfigDlgForm
{
    QListWidget *liPages;
    QStackedWidget *wiBase;
    QWidget *wiBasePage1;
    QDialogButtonBox *buBox;

    void setupUi(QDialog *dlg)
    {
        dlg->setObjectName(QStringLiteral("ConfigDlg"));
        dlg->setWindowTitle(trDlg("Einstellungen"));
        dlg->resize(414, 330);
        auto *top = new QVBoxLayout(dlg);
        // The pages decide the size; the user cannot change it.
        top->setSizeConstraint(QLayout::SetFixedSize);
        auto *row = new QHBoxLayout;
        liPages = new QListWidget(dlg);
        liPages->setObjectName(QStringLiteral("liPages"));
        wiBase = new QStackedWidget(dlg);
        wiBase->setObjectName(QStringLiteral("wiBase"));
        wiBasePage1 = new QWidget;
        wiBasePage1->setObjectName(QStringLiteral("wiBasePage1"));
        wiBase->addWidget(wiBasePage1);
        row->addWidget(liPages);
        row->addWidget(wiBase, 1);
        top->addLayout(row, 1);
        buBox = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Help, dlg);
        buBox->setObjectName(QStringLiteral("buBox"));
        top->addWidget(buBox);
        QObject::connect(buBox, &QDialogButtonBox::accepted, dlg, &QDialog::accept);
        QObject::connect(buBox, &QDialogButtonBox::rejected, dlg, &QDialog::reject);
    }
};

ConfigDlg::ConfigDlg(AppConfig *appConfig, SoundManagConfig *soundConfig, QWidget *parent)
    : QDialog(parent), ui(new ConfigDlgForm)
{
    // 1. the form, the binding and the dialog's settings
    ui->setupUi(this);
    sync = new VltHelper::GuiDataSync;
    settings = new QSettings(this);
    // setupUi has to run first, since it sets the object name that the group is built from. The
    // group stays open for the life of the dialog, and the destructor writes into it too.
    settings->beginGroup(SETTINGS_GRP_DIALOGS + QLatin1Char('/') + objectName());

    // 2. the page list: headers lead to the first page below them
    const QString blanks = QStringLiteral("   ");
    // A header carries the page name of the first entry below it but no help target. A new section
    // has to keep to this, or its header leads elsewhere.
    const struct
    {
        QString text;
        bool header;
        QString page;
        QString help;
    } entries[] = {
        {trDlg("Allgemein"), true, ConfigManager::expertPageName(), QString()},
        {blanks + trDlg("Experte"), false, ConfigManager::expertPageName(), QStringLiteral("configExpert")},
        {trDlg("Sound"), true, ConfigManager::playbackPageName(), QString()},
        {blanks + trDlg("Vorspiel"), false, ConfigManager::playbackPageName(), QStringLiteral("configPlayback")},
    };
    for (const auto &e : entries) {
        auto *item = new QListWidgetItem(e.text, ui->liPages);
        item->setData(ROLE_HEADER, e.header);
        item->setData(ROLE_PAGE, e.page);
        if (!e.help.isEmpty())
            item->setData(ROLE_HELP, e.help);
        if (e.header) {
            QFont font = item->font();
            font.setWeight(75);
            item->setFont(font);
        }
    }
    QListWidget *list = ui->liPages;
    // Measured after the items are filled and the headers made bold, because the widest text
    // decides the column. With a scroll bar of 17, a column of 90 and a frame of 1, the list is 17
    // + 90 + 2 = 109 pixels wide.
    list->setFixedWidth(list->verticalScrollBar()->sizeHint().width() + list->sizeHintForColumn(0)
                        + 2 * list->frameWidth());

    // 3. the pages
    expertPage = new ConfigExpertPage(sync, appConfig);
    playbackPage = new ConfigPlaybackPage(sync, soundConfig);
    // addWidget makes the pages direct children of the stack, which is where activatePage looks
    // for them by object name.
    ui->wiBase->addWidget(expertPage);
    ui->wiBase->addWidget(playbackPage);

    // 4. the context help button only where a child explains itself
    updateContextHelpButton(this);

    // 5. list, help
    connect(list, &QListWidget::currentItemChanged, this, &ConfigDlg::on_liPages);
    connect(ui->buBox, &QDialogButtonBox::helpRequested, this, &ConfigDlg::on_help);
    if (QPushButton *help = ui->buBox->button(QDialogButtonBox::Help))
        help->setShortcut(QKeySequence(QKeySequence::HelpContents));

    // 6. the first page, then the one shown last
    activatePage(list->item(0)->data(ROLE_PAGE).toString());
    // An empty or unknown stored name changes nothing, which is why the first page is activated
    // before.
    activatePage(settings->value(KEY_CURRENT_TAB).toString());
}

ConfigDlg::~ConfigDlg()
{
    if (QWidget *page = ui->wiBase->currentWidget())
        settings->setValue(KEY_CURRENT_TAB, page->objectName());
    // The binding first: the pages go later with the stack and never call it.
    delete sync;
    delete ui;
}

void ConfigDlg::activatePage(QString sPage)
{
    if (sPage.isEmpty())
        return;
    QListWidget *list = ui->liPages;
    QListWidgetItem *entry = nullptr;
    for (int i = 0; i < list->count() && !entry; ++i) {
        QListWidgetItem *item = list->item(i);
        if (!item->data(ROLE_HEADER).toBool() && item->data(ROLE_PAGE).toString() == sPage)
            entry = item;
    }
    // Only the pages of the list: the stack's empty first page, or any other
    // name from a damaged store, must not replace the page shown.
    if (!entry)
        return;
    // Without the block, setCurrentItem would emit currentItemChanged and on_liPages would queue
    // another call of this method.
    const bool wasBlocked = list->blockSignals(true);
    list->setCurrentItem(entry);
    list->blockSignals(wasBlocked);
    if (auto *page = ui->wiBase->findChild<QWidget *>(sPage, Qt::FindDirectChildrenOnly))
        ui->wiBase->setCurrentWidget(page);
}

void ConfigDlg::on_liPages(QListWidgetItem *pItem)
{
    if (!pItem)
        return;
    const QString page = pItem->data(ROLE_PAGE).toString();
    if (page.isEmpty())
        return;
    // Queued, the call runs after the list has finished its own change of selection. The lambda
    // copies the name, not the item, and with the dialog as context the call is dropped if the
    // dialog is destroyed first.
    QMetaObject::invokeMethod(this, [this, page] { activatePage(page); }, Qt::QueuedConnection);
}

void ConfigDlg::on_help()
{
    QString target = helpTarget();
    // A header has no ROLE_HELP, so its data reads as an empty text and the dialog's own target
    // stays: "config" on a header, "configExpert" on the entry "Experte".
    if (QListWidgetItem *item = ui->liPages->currentItem()) {
        const QString entryTarget = item->data(ROLE_HELP).toString();
        if (!entryTarget.isEmpty())
            target = entryTarget;
    }
    if (HelpManager *help = theGui ? theGui->helpManager() : nullptr)
        help->openTarget(target);
    else
        openHelpTarget(target);
}
