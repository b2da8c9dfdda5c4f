/*
 * Exchanges the minimum for the mixed value, when allowed, in reading, setting and signalling, so
 * callers using value3 and si_value3Changed need not know which number stands for it.
 */
#include "QSpinBoxX.h"

namespace VltHelper {

QSpinBoxX::QSpinBoxX(QWidget *parent) : QSpinBox(parent)
{
    connect(this, qOverload<int>(&QSpinBox::valueChanged), this, &QSpinBoxX::on_valueChanged);
}

int QSpinBoxX::value3() const
{
    return m_mixedAllowed && value() == minimum() ? m_mixedValue : value();
}

void QSpinBoxX::setValue3(int v)
{
    setValue(m_mixedAllowed && v == m_mixedValue ? minimum() : v);
}

void QSpinBoxX::on_valueChanged(int nValue)
{
    emit si_value3Changed(m_mixedAllowed && nValue == minimum() ? m_mixedValue : nValue);
}

} // namespace VltHelper
