#pragma once
// The program's general slider: scale marks beside the groove, a choosable click
// behaviour, a logarithmic mapping between positions and real values, and a
// "mixed" state for a value that differs between several edited objects. GUI
// thread only.
#include <QColor>
#include <QSlider>
#include <QVector>

#include <climits>

namespace VltHelper {

class QSliderX : public QSlider
{
    Q_OBJECT
public:
    struct ScaleMark
    {
        int value = 0;
        // false: the mark covers only the half of the band next to the groove
        bool fullHeight = true;
        int width = 1;
        // invalid: grey (128, 128, 128)
        QColor colour;
    };

    explicit QSliderX(QWidget *parent = nullptr);

    void setScaleMarks(const QVector<ScaleMark> &marks);
    const QVector<ScaleMark> &scaleMarks() const { return m_scaleMarks; }
    // 0: the style's own; 1: any button sets the value at the clicked point;
    // 2: any button moves by a page.
    void setClickMode(int mode);
    int clickMode() const { return m_clickMode; }

    // Real-value range of the logarithmic mapping (both above 0).
    void setLogRange(double lo, double hi);
    double realFromValue(int v) const;
    // The position of a real value; the minimum for a value that is not a positive
    // finite number or for an unusable log range.
    int valueFromReal(double x) const;

    void setMixedValue(int value) { m_mixedValue = value; }
    int mixedValue() const { return m_mixedValue; }
    // Where the handle stands while mixed (clamped into the range).
    void setMixedPosition(int position) { m_mixedPosition = position; }
    // The value including the mixed state: mixedValue while mixed.
    void setValue3(int value);
    int value3() const;
    bool isMixed() const { return m_mixed; }

signals:
    void si_value3Changed(int nValue);

private slots:
    void on_valueChanged(int nValue);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    // The mark band is painted: horizontal, ticks above or below, some mark.
    bool hasMarks() const;

    QVector<ScaleMark> m_scaleMarks;
    int m_mixedValue = INT_MIN;
    int m_mixedPosition = 0;
    int m_clickMode = 0;
    double m_logMin = 0.1;
    double m_logMax = 10.0;
    bool m_mixed = false;
    bool m_pressing = false;
};

} // namespace VltHelper
