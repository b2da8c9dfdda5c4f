/*
 * Shows and parses scale times the stored value: textFromValue multiplies, valueFromText divides,
 * and typed numbers are checked by validateShown against the displayed range. With mixed values
 * allowed, the zone just above the minimum appears as an empty field. value3, setValue3 and
 * si_value3Changed exchange that zone for the mixed value, while stepBy and stepEnabled keep the
 * arrows out of it.
 */
#include "QDoubleSpinBoxX.h"

#include <QLineEdit>

#include <algorithm>
#include <cmath>

namespace VltHelper {

QDoubleSpinBoxX::QDoubleSpinBoxX(QWidget *parent, double scale) : QDoubleSpinBox(parent), m_scale(scale)
{
    setScale(scale);
    connect(this, qOverload<double>(&QDoubleSpinBox::valueChanged), this, &QDoubleSpinBoxX::on_valueChanged);
}

// x must not be 0, since the step is its reciprocal: scale 100 gives a stored step of 0.01, which
// moves the display by 1.
void QDoubleSpinBoxX::setScale(double x)
{
    const bool changed = x != m_scale;
    m_scale = x;
    setSingleStep(1.0 / x);
    if (changed) {
        // Setting the suffix formats the shown text again.
        const QString suffixText = suffix();
        setSuffix(suffixText + "X");
        setSuffix(suffixText);
        update();
    }
}

double QDoubleSpinBoxX::value3() const
{
    return inMixedZone(value()) ? m_mixedValue : value();
}

// The mixed value is stored as the minimum, the one number certain to lie in the mixed zone.
void QDoubleSpinBoxX::setValue3(double v)
{
    setValue(m_mixedAllowed && v == m_mixedValue ? minimum() : v);
}

void QDoubleSpinBoxX::on_valueChanged(double value)
{
    emit si_value3Changed(inMixedZone(value) ? m_mixedValue : value);
}

QString QDoubleSpinBoxX::textFromValue(double value) const
{
    if (inMixedZone(value))
        return QString();
    return QDoubleSpinBox::textFromValue(m_scale * value);
}

namespace {

// The shown value of a bound as the box would show it: rounded to its decimals.
double shownBound(double x, int decimals)
{
    return QString::number(x, 'f', decimals).toDouble();
}

} // namespace

QValidator::State QDoubleSpinBoxX::validateShown(const QString &text, double *shown) const
{
    QString s = text;
    if (!prefix().isEmpty() && s.startsWith(prefix()))
        s.remove(0, prefix().size());
    if (!suffix().isEmpty() && s.endsWith(suffix()))
        s.chop(suffix().size());
    s = s.trimmed();

    // Rounding removes binary noise from the product: 100 * 0.29 comes out just below 29, and
    // without it a typed 29 would be rejected at a maximum of 0.29. A negative scale swaps the
    // bounds, hence the min and max below.
    const double a = shownBound(m_scale * minimum(), decimals());
    const double b = shownBound(m_scale * maximum(), decimals());
    const double lo = std::min(a, b), hi = std::max(a, b);
    if (s.isEmpty())
        return lo != hi ? QValidator::Intermediate : QValidator::Invalid;

    const QLocale loc = locale();
    // A lone sign is kept only while the range holds numbers of that sign.
    if (s == loc.negativeSign() || s == loc.positiveSign())
        return (s == loc.negativeSign() ? lo < 0 : hi >= 0) ? QValidator::Intermediate : QValidator::Invalid;
    if (!(loc.numberOptions() & QLocale::RejectGroupSeparator))
        s.remove(loc.groupSeparator());
    const int point = s.indexOf(loc.decimalPoint());
    if (point >= 0 && s.size() - point - 1 > decimals())
        return QValidator::Invalid;

    bool ok = false;
    const double num = loc.toDouble(s, &ok);
    if (!ok || !std::isfinite(num))
        return QValidator::Invalid;
    *shown = num;
    if (num >= lo && num <= hi)
        return QValidator::Acceptable;
    if (lo == hi)
        return QValidator::Invalid;
    // Typing further can still reach the range only from below its magnitude.
    if ((num >= 0 && num > hi) || (num < 0 && num < lo))
        return QValidator::Invalid;
    // For a shown range of 10 to 20, a typed 1 ends here because it can become 15; 25 was refused
    // above.
    return QValidator::Intermediate;
}

QValidator::State QDoubleSpinBoxX::validate(QString &text, int &pos) const
{
    if (m_mixedAllowed && (text.isEmpty() || text == prefix() + suffix())) {
        pos = 0;
        return QValidator::Acceptable;
    }
    double shown = 0.0;
    return validateShown(text, &shown);
}

// Text that is not fully acceptable leaves the current value in place.
double QDoubleSpinBoxX::valueFromText(const QString &text) const
{
    if (m_mixedAllowed && (text.isEmpty() || text == prefix() + suffix()))
        return minimum();
    double shown = 0.0;
    if (validateShown(text, &shown) != QValidator::Acceptable)
        return value();
    return shown / m_scale;
}

void QDoubleSpinBoxX::stepBy(int steps)
{
    if (!m_mixedAllowed) {
        QDoubleSpinBox::stepBy(steps);
        return;
    }
    if (steps == 0)
        return;
    // Signals stay blocked while a step may land in the mixed zone and be moved out, so listeners
    // get one change at most. With minimum 0 and step 1, stepping down from 1 reaches 0 and is put
    // back to 1, or to the maximum when wrapping; going back to 1 emits nothing.
    if (value3() != m_mixedValue) {
        const double before = value();
        const bool wasBlocked = blockSignals(true);
        QDoubleSpinBox::stepBy(steps);
        if (inMixedZone(value()))
            setValue(wrapping() && steps < 0 ? maximum() : minimum() + 1.0);
        blockSignals(wasBlocked);
        if (value() != before)
            emit valueChanged(value());
        return;
    }
    setValue(std::max(minimum() + 1.0, std::min(m_leaveMixedValue, maximum())));
}

QAbstractSpinBox::StepEnabled QDoubleSpinBoxX::stepEnabled() const
{
    StepEnabled flags = QDoubleSpinBox::stepEnabled();
    if (!m_mixedAllowed)
        return flags;
    // The base class would disable the down arrow at the minimum, but from the mixed state either
    // direction leads to the leave value.
    if (value3() == m_mixedValue)
        return StepUpEnabled | StepDownEnabled;
    if (!wrapping() && value3() == minimum() + 1.0)
        flags &= ~StepDownEnabled;
    return flags;
}

} // namespace VltHelper
