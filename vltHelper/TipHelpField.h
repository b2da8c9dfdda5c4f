#pragma once
// A question-mark icon that shows its help text as a tip on hover or click, and
// hides itself while the text is empty. GUI thread only.
#include "IconLabel.h"

namespace VltHelper {

class TipHelpField : public IconLabel
{
    Q_OBJECT
public:
    explicit TipHelpField(QWidget *parent = nullptr, bool visible = true);

    QString helpText() const { return m_helpText; }
    // Puts another icon in place of the question mark.
    virtual void setTipIcon(const QIcon &icon);

public slots:
    void setHelpText(const QString &sText);
    // The object's dynamic property "helpText" (none for a null object).
    void setHelpText(QObject *p_qObj);

protected:
    bool event(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QString m_helpText;
};

} // namespace VltHelper
