#pragma once
// A push button that mirrors a QAction: its text, icon, tips, enabled, checkable
// and checked state follow the action, and a click triggers it.
#include <QAction>
#include <QPointer>
#include <QPushButton>

namespace VltHelper {

class ActionPushButton : public QPushButton
{
    Q_OBJECT

public:
    explicit ActionPushButton(QWidget *parent = nullptr);

    // Binds the button to the action; null unbinds and keeps the last look.
    void setAction(QAction *action);
    QAction *action() const { return m_action; }
    // Bits of ActionButtonIgnore (text, icon, status tip, tool tip) the button keeps
    // its own; refreshes from the action when the value changes.
    void setIgnoreMask(int mask);
    int ignoreMask() const { return m_ignoreMask; }
    // false removes every "&" from the action's text; refreshes when it changes.
    void setKeepAmpersand(bool keep);
    bool keepAmpersand() const { return m_keepAmpersand; }

public slots:
    void updateButtonStatusFromAction();

private:
    // Guarded: the action is not ours and may go first.
    QPointer<QAction> m_action;
    int m_ignoreMask = 0;
    bool m_keepAmpersand = true;
};

} // namespace VltHelper
