/*
 * Builds the start page from the document access object: a row of buttons bound to its actions,
 * and below it the list of recent files. The list is filled once at construction and again at each
 * si_recentFilesChanged signal. An entry shows a display name but carries its path as item data,
 * which activation hands to openFile().
 */
#include "gui/panels/MainWidgetLight.h"

#include "gui/GuiDocAccess.h"
#include "gui/managers/IconManager.h"
#include "kernel/AbstractDoc.h"
#include "vltHelper/ActionPushButton.h"

#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QVBoxLayout>

MainWidgetLight::MainWidgetLight(GuiDocAccess *docs, QWidget *parent)
    : QWidget(parent), m_docs(docs), m_recentList(new QListWidget(this))
{
    setObjectName(QStringLiteral("MainWidgetLight"));
    // A white page, as the guided steps lie on one: the style sheet paints it.
    setAttribute(Qt::WA_StyledBackground);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *buttons = new QHBoxLayout;
    // Open, save, save as, and the score export of the real widget's last page.
    for (int index : {0, 2, 3, 5}) {
        // The index picks the action and also names the button, as in buDocAction0; an index
        // without an action gets no button.
        QAction *action = docs ? docs->action(index) : nullptr;
        if (!action)
            continue;
        auto *button = new VltHelper::ActionPushButton(this);
        button->setObjectName(QStringLiteral("buDocAction%1").arg(index));
        button->setProperty("mainButton", true);
        button->setAction(action);
        // The actions carry the tool bar's white icons; on the white page the
        // black variants show.
        const char *iconName = index == 0 ? "fileOpen-black" : index == 2 ? "fileSave-black" : nullptr;
        // Indexes 3 and 5 have no icon name here, so their buttons stay as setAction() left them.
        if (auto *icons = dynamic_cast<IconManager *>(includeIconProvider()); icons && iconName)
            button->setIcon(icons->icon(QLatin1String(iconName)));
        buttons->addWidget(button);
    }
    buttons->addStretch(1);
    layout->addLayout(buttons);

    auto *heading = new QLabel(tr("Zuletzt verwendete Dateien:"), this);
    layout->addWidget(heading);
    m_recentList->setObjectName(QStringLiteral("liRecentFiles"));
    layout->addWidget(m_recentList, 1);
    connect(m_recentList, &QListWidget::itemActivated, this, [this](QListWidgetItem *item) {
        if (m_docs)
            m_docs->openFile(item->data(Qt::UserRole).toString());
    });
    // The cast finds the QObject side of the object behind the interface, which the connection
    // needs; with null docs or no such side the list stays empty. The signal is named as text, so
    // a mismatch shows up only at run time.
    if (auto *notifier = dynamic_cast<QObject *>(docs)) {
        connect(notifier, SIGNAL(si_recentFilesChanged(QStringList)), this,
                SLOT(on_recentFilesChanged(QStringList)));
        on_recentFilesChanged(docs->recentFiles());
    }
}

void MainWidgetLight::on_recentFilesChanged(const QStringList &files)
{
    // Deletes the old items; the new ones enter the list through their parent argument, in the
    // order of the given files.
    m_recentList->clear();
    for (const QString &path : files) {
        auto *item = new QListWidgetItem(AbstractDoc::fileDisplayName(path), m_recentList);
        item->setData(Qt::UserRole, path);
        item->setToolTip(QDir::toNativeSeparators(path));
    }
}
