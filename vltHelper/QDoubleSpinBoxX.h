#pragma once
// A double spin box that stores one unit and shows another (the shown number is
// scale x the value), and that can show a mixed state: with mixedAllowed the zone
// [minimum, minimum + 1) of the stored value shows an empty field and reports
// mixedValue. Typed numbers are checked against the range as shown. GUI thread
// only.
#include <QDoubleSpinBox>

#include <limits>

namespace VltHelper {

class QDoubleSpinBoxX : public QDoubleSpinBox
{
    Q_OBJECT
public:
    explicit QDoubleSpinBoxX(QWidget *parent = nullptr, double scale = 1.0);

    // Also makes one step one shown unit (1 / x stored).
    void setScale(double x);
    double scale() const { return m_scale; }
    void setMixedAllowed(bool allowed) { m_mixedAllowed = allowed; }
    bool mixedAllowed() const { return m_mixedAllowed; }
    void setMixedValue(double value) { m_mixedValue = value; }
    double mixedValue() const { return m_mixedValue; }
    // Where a step from the mixed state goes (kept inside minimum + 1 .. maximum).
    void setLeaveMixedValue(double value) { m_leaveMixedValue = value; }
    double leaveMixedValue() const { return m_leaveMixedValue; }

    double value3() const;
    void setValue3(double v);

    QValidator::State validate(QString &text, int &pos) const override;
    void stepBy(int steps) override;
    double valueFromText(const QString &text) const override;
    QString textFromValue(double value) const override;

signals:
    void si_value3Changed(double value);

protected:
    StepEnabled stepEnabled() const override;

private slots:
    void on_valueChanged(double value);

private:
    bool inMixedZone(double v) const { return m_mixedAllowed && v < minimum() + 1.0; }
    // The number of a typed text without prefix and suffix, checked against the
    // shown range.
    QValidator::State validateShown(const QString &text, double *shown) const;

    double m_scale;
    bool m_mixedAllowed = false;
    double m_mixedValue = std::numeric_limits<double>::min();
    double m_leaveMixedValue = 0.0;
};

} // namespace VltHelper
