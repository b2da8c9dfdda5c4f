#pragma once
// The scene of the staff preview: a five-line staff 2 mm apart with a clef and,
// when asked for, a note and its name at the position of middle C. GUI thread only.
#include <QGraphicsScene>
#include <QRectF>
#include <QString>

namespace VltHelper {

class sceneNotelines : public QGraphicsScene
{
    Q_OBJECT

public:
    // flags: 4 asks for the middle-C mark. The line editing, bar lines and note
    // range of the other flags are not built here.
    enum Flags { flagMiddleC = 4 };

    explicit sceneNotelines(int flags, QObject *parent = nullptr);

    // The shown clef (88 at first), taken as a byte.
    void setClef(int code);
    int clef() const { return m_clefs[0]; }
    QString lines() const { return m_lines; }

    int lineSpacing() const { return m_spacing; }
    int sceneWidth() const { return m_width; }
    int sceneHeight() const { return m_height; }
    int topLineY() const { return m_topLine; }

    // Where the middle-C mark of a clef goes on a staff with line spacing s and
    // top line y top. step counts half spaces downwards from the top line after
    // folding into the drawn range; octaveNumber 1 is the octave of c'.
    struct MiddleCMark
    {
        bool shown = false;
        int step = 0;
        int octaveNumber = 1;
        QString label;
        qreal headLeft = 0, headWidth = 0, headY = 0;
        QRectF labelRect;
    };
    static MiddleCMark middleCMark(int code, int spacing, int topY);

signals:
    void sceneLinesChanged();
    void ambitusChanged(char min, char max);

protected:
    void drawBackground(QPainter *painter, const QRectF &rect) override;

private:
    bool viewEnabled() const;
    void drawStaffLines(QPainter *painter, const QColor &ink) const;
    void drawMiddleC(QPainter *painter, const QColor &ink) const;

    int m_clefs[2] = {88, 92};
    QString m_lines = QStringLiteral("___|||||___");
    int m_spacing = 0;
    int m_width = 0;
    int m_height = 0;
    int m_topLine = 0;
    bool m_markMiddleC = false;
};

} // namespace VltHelper
