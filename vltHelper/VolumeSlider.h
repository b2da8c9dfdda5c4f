#pragma once
// A horizontal slider drawn as a rising volume wedge divided into areas; any
// mouse button sets the value at the clicked point. The style sheet reaches its
// properties through qproperty- entries. GUI thread only.
#include <QColor>
#include <QSlider>

namespace VltHelper {

class VolumeSlider : public QSlider
{
    Q_OBJECT
    Q_PROPERTY(int numAreas READ numAreas WRITE setNumAreas)
    Q_PROPERTY(bool symmetric READ symmetric WRITE setSymmetric)
    Q_PROPERTY(QColor colorTriangle READ colorTriangle WRITE setColorTriangle)
public:
    explicit VolumeSlider(QWidget *parent = nullptr);

    int numAreas() const { return m_numAreas; }
    void setNumAreas(int n);
    // Two wedges rising from the middle to both ends (a mix between two sources).
    bool symmetric() const { return m_symmetric; }
    void setSymmetric(bool on);
    QColor colorTriangle() const { return m_colorTriangle; }
    void setColorTriangle(const QColor &colour);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    // One wedge from (xLow, bottom) up to (xHigh, top), divided into n areas.
    void paintWedge(QPainter &painter, int xLow, int xHigh, int n, const QColor &fill, const QColor &separator) const;

    int m_numAreas = 4;
    bool m_symmetric = false;
    QColor m_colorTriangle{0, 180, 255};
};

} // namespace VltHelper
