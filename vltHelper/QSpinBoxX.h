#pragma once
// A spin box that can show a mixed state (several different values): with
// mixedAllowed its minimum stands for the mixed value. GUI thread only.
#include <QSpinBox>

#include <climits>

namespace VltHelper {

class QSpinBoxX : public QSpinBox
{
    Q_OBJECT
public:
    explicit QSpinBoxX(QWidget *parent = nullptr);

    void setMixedAllowed(bool allowed) { m_mixedAllowed = allowed; }
    bool mixedAllowed() const { return m_mixedAllowed; }
    void setMixedValue(int value) { m_mixedValue = value; }
    int mixedValue() const { return m_mixedValue; }

    // mixedValue while the box shows the mixed state, else the value.
    int value3() const;
    void setValue3(int value);

signals:
    void si_value3Changed(int nValue);

private slots:
    void on_valueChanged(int nValue);

private:
    bool m_mixedAllowed = false;
    int m_mixedValue = INT_MIN;
};

} // namespace VltHelper
