#pragma once
// The settings page "Experte": whether several instances of the program may
// run and whether network access uses the system's proxy configuration. The
// proxy choice takes effect at the next start, so the page asks for a restart
// while the edited choice differs from the one in effect. GUI thread only.
#include <QWidget>

struct AppConfig;
struct ConfigExpertPageForm;

namespace VltHelper {
class GuiDataSync;
}

class ConfigExpertPage : public QWidget
{
    Q_OBJECT
public:
    // The binding and the record must outlive the page.
    ConfigExpertPage(VltHelper::GuiDataSync *sync, AppConfig *config, QWidget *parent = nullptr);
    ~ConfigExpertPage() override;

public slots:
    void on_updateGui();

private:
    ConfigExpertPageForm *ui;
    VltHelper::GuiDataSync *sync;
    AppConfig *config;
};
