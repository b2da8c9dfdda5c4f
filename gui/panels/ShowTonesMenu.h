#pragma once
// The display popup of the recognised tones of a recognition view, opened from its
// display action. For now it holds no controls; it refreshes from the view
// like every popup. GUI thread only.
#include <QWidget>

class RecogView;

class ShowTonesMenu : public QWidget
{
    Q_OBJECT
public:
    explicit ShowTonesMenu(QWidget *parent = nullptr);

    // Writes every control from the view.
    void updateFromView(RecogView *view);
    int updateCount() const { return m_updateCount; }

private:
    int m_updateCount = 0;
};
