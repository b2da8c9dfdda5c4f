#pragma once
// The panel inside a drop-down button menu that carries the rows of buttons.
// Return and Enter trigger the menu's entry, the help key asks for help, and on
// showing the panel hands the focus to its first row.
#include <QPointer>
#include <QWidget>

namespace VltHelper {

class myActPanel : public QWidget
{
    Q_OBJECT

public:
    explicit myActPanel(QWidget *parent = nullptr);

    // The widget the focus goes to when the panel shows (the first row).
    QWidget *panelFocusWidget() const { return m_focusWidget; }
    void setPanelFocusWidget(QWidget *widget) { m_focusWidget = widget; }

signals:
    void onReturnKey();
    void onPopup();
    void onHelp();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    QPointer<QWidget> m_focusWidget;
};

} // namespace VltHelper
