/*
 * Binds two check boxes to fields of the application's configuration and shows a restart hint
 * while the proxy choice differs from the one taken at start. The binding's si_updateGui signal
 * leads to on_updateGui, which compares the two proxy fields afresh, so the page keeps no state of
 * its own about the hint.
 */
#include "gui/ConfigExpertPage.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "gui/app/AppConfig.h"
#include "gui/panels/HelpField.h"
#include "vltHelper/GuiDataSync.h"

namespace {

QString trPage(const char *text)
{
    return QCoreApplication::translate("ConfigExpertPage", text);
}

} // namespace

struct ConfigExpertPageForm
{
    QCheckBox *chkSeveralInst;
    QCheckBox *chkProxy;
    HelpField *hfProxy;
    QLabel *lbRestart;

    void setupUi(QWidget *page)
    {
        page->setObjectName(QStringLiteral("ConfigExpertPage"));
        page->resize(297, 136);
        auto *top = new QVBoxLayout(page);
        chkSeveralInst = new QCheckBox(trPage("&Mehrere Instanzen des Programms erlauben"), page);
        chkSeveralInst->setObjectName(QStringLiteral("chkSeveralInst"));
        top->addWidget(chkSeveralInst);
        auto *proxyRow = new QHBoxLayout;
        chkProxy = new QCheckBox(trPage("&Proxy-Konfiguration des Systems verwenden"), page);
        chkProxy->setObjectName(QStringLiteral("chkProxy"));
        hfProxy = new HelpField(page);
        hfProxy->setObjectName(QStringLiteral("hfProxy"));
        hfProxy->setMinimumSize(16, 16);
        proxyRow->addWidget(chkProxy);
        proxyRow->addWidget(hfProxy);
        proxyRow->addStretch();
        top->addLayout(proxyRow);
        lbRestart = new QLabel(trPage("Bitte starten Sie das Programm neu,\ndamit sich die Änderung auswirkt."), page);
        lbRestart->setObjectName(QStringLiteral("lbRestart"));
        top->addWidget(lbRestart);
        top->addStretch();
    }
};

ConfigExpertPage::ConfigExpertPage(VltHelper::GuiDataSync *sync, AppConfig *config, QWidget *parent)
    : QWidget(parent), ui(new ConfigExpertPageForm), sync(sync), config(config)
{
    ui->setupUi(this);
    ui->hfProxy->setHelpText(trPage("<p>Bei Netzwerkzugriffen die Proxy-Konfiguration des Betriebssystems verwenden</p>"));
    sync->addCheckBox(ui->chkSeveralInst, &config->allowSeveralInstances);
    sync->addCheckBox(ui->chkProxy, &config->useSystemProxy);
    // Qt removes this connection when either side is destroyed, so the binding may be deleted
    // while the page still exists.
    connect(sync, &VltHelper::GuiDataSync::si_updateGui, this, &ConfigExpertPage::on_updateGui);
    // Called once by hand, so that the hint is right before the first signal arrives.
    on_updateGui();
}

ConfigExpertPage::~ConfigExpertPage()
{
    delete ui;
}

// With the proxy in use at start, clearing the choice gives false != true and shows the hint;
// choosing it again makes the values equal and hides it.
void ConfigExpertPage::on_updateGui()
{
    // The proxy is set up once at start; the instance rule is read at every
    // start and needs no hint.
    ui->lbRestart->setVisible(config->useSystemProxy != config->proxyAtStart);
}
