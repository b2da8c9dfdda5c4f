#pragma once
// A tool button that mirrors a QAction like ActionPushButton; its text keeps every
// "&", and bit IgnoreClickTrigger of its ignoreMask (read when an action is bound)
// leaves its click unconnected to the action.
#include <QAction>
#include <QPointer>
#include <QToolButton>

namespace VltHelper {

class ActionToolButton : public QToolButton
{
    Q_OBJECT

public:
    explicit ActionToolButton(QWidget *parent = nullptr, QAction *action = nullptr);

    // Binds the button to the action; null unbinds and keeps the last look.
    void setAction(QAction *action);
    QAction *action() const { return m_action; }
    // Bits of ActionButtonIgnore; refreshes from the action when the value changes.
    void setIgnoreMask(int mask);
    int ignoreMask() const { return m_ignoreMask; }

public slots:
    void updateButtonStatusFromAction();

private:
    QPointer<QAction> m_action;
    int m_ignoreMask = 0;
};

} // namespace VltHelper
