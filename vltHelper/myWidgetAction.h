#pragma once
// The single entry of a drop-down button menu: it carries the panel with the rows
// of buttons. Triggering it closes the whole menu chain the way a chosen menu
// entry does; a button of the panel that triggers it is left as the action's data.
#include <QWidgetAction>

namespace VltHelper {

class myActPanel;

class myWidgetAction : public QWidgetAction
{
    Q_OBJECT

public:
    // Makes the panel, its default widget, and the menu's focus proxy.
    explicit myWidgetAction(QMenu *parent);

    myActPanel *panel() const { return m_panel; }

public slots:
    // Chooses this entry in the outermost menu, as Return on it would.
    void trigger();
    // The clicked button (the sender) becomes the action's data, then trigger().
    void onButtonClicked();

private:
    myActPanel *m_panel = nullptr;
};

} // namespace VltHelper
