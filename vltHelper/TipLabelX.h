#pragma once
// The tip window of the tip fields: a rich-text label shown as a popup next to the
// mouse, which stays open while the mouse is over its field or over the tip
// itself. Links in it open with the system's default handler. At most one tip
// exists at a time. GUI thread only.
#include <QBasicTimer>
#include <QLabel>
#include <QPointer>

namespace VltHelper {

class TipLabelX : public QLabel
{
    Q_OBJECT
public:
    // Shows the text as the tip of widget near the global position pos. The same
    // text for the same widget leaves an open tip where it is; another text or
    // widget moves and resizes it; an empty text closes it after 300 ms.
    static void showTip(const QPoint &pos, const QString &text, QWidget *widget);

    // The tip window alive now, or null.
    static TipLabelX *instance();
    // How long a tip with a text of this length stays open: 10 s, plus 40 ms for
    // each character beyond the first 100 (markup counts).
    static int expiryMsForLength(int length);

    ~TipLabelX() override;

    QWidget *tipWidget() const { return m_widget; }
    // The expiry time the tip's last text started.
    int expiryMs() const { return m_expiryMs; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void timerEvent(QTimerEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    TipLabelX(const QString &text, QWidget *widget);
    void reuseTip(const QString &text);
    void placeTip(const QPoint &pos, QWidget *widget);
    void closeAndDelete();

    QBasicTimer m_hideTimer;
    QBasicTimer m_expireTimer;
    QBasicTimer m_leaveTimer;
    QPointer<QWidget> m_widget;
    int m_expiryMs = 0;
};

} // namespace VltHelper
