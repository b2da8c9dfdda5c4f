#pragma once
// The display popup of the background (tone carpet or spectrum) of a recognition view, opened from its
// display action. For now it holds no controls; it refreshes from the view
// like every popup. GUI thread only.
#include <QWidget>

class RecogView;

class ShowBackgrMenu : public QWidget
{
    Q_OBJECT
public:
    explicit ShowBackgrMenu(QWidget *parent = nullptr);

    // Writes every control from the view.
    void updateFromView(RecogView *view);
    int updateCount() const { return m_updateCount; }

private:
    int m_updateCount = 0;
};
