#pragma once
// The voice set-up panel beside the analysis area of the recognition view.
// For now it shows its name only and keeps the clef of each staff, which the
// view reads and writes through it. It opens no message of its own.
// GUI thread only.
#include <QHash>
#include <QPointer>
#include <QWidget>

class RecogView;

class VoiceWidget : public QWidget
{
    Q_OBJECT
public:
    explicit VoiceWidget(RecogView *view);

    // The clef code of a staff; 0 for a staff never set.
    int staffClef(int staff) const { return m_clefs.value(staff, 0); }
    void setStaffClef(int staff, int clef) { m_clefs.insert(staff, clef); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QPointer<RecogView> m_view;
    QHash<int, int> m_clefs;
};
