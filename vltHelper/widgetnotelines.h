#pragma once
// The staff preview: a view of sceneNotelines at its natural size, the scene's
// area centred in the view, without scroll bars. The clef editor shows the chosen
// clef and the place of middle C in it. GUI thread only.
#include <QGraphicsView>
#include <QList>

class QAbstractButton;

namespace VltHelper {

class ClefItemH;
class sceneNotelines;

class widgetnotelines : public QGraphicsView
{
    Q_OBJECT

public:
    // flags as sceneNotelines takes them (4: the middle-C mark).
    explicit widgetnotelines(int flags, QWidget *parent = nullptr);

    // The shown clef, taken as a byte.
    void setClef(int code);
    sceneNotelines *notelinesScene() const { return m_scene; }
    ClefItemH *clefItem() const { return m_clefItem; }

    QSize sizeHint() const override;

signals:
    void linesChanged(QString lines);

public slots:
    void setStdNotelines();
    void emitLinesChanged();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void centreScene();

    // Preset buttons of the line editing; this program builds none.
    QList<QAbstractButton *> m_presetButtons;
    QList<QAbstractButton *> m_presetLineButtons;
    sceneNotelines *m_scene;
    ClefItemH *m_clefItem;
};

} // namespace VltHelper
