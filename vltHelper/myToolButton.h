#pragma once
// The keyboard-friendly tool button of the button rows: arrow keys move among
// neighbouring buttons and into the nearest button of the next tool bar, and its
// focus frame shows only once the user works the window with the keyboard (the
// window's Qt::WA_KeyboardFocusChange attribute), not after a mouse click or
// after a panel opened with the focus on it.
#include "DblToolButton.h"

namespace VltHelper {

class myToolButton : public DblToolButton
{
    Q_OBJECT
    Q_PROPERTY(bool hideDropdownArrow READ hideDropdownArrow WRITE setHideDropdownArrow)

public:
    explicit myToolButton(QWidget *parent = nullptr);

    bool hideDropdownArrow() const { return m_hideDropdownArrow; }
    void setHideDropdownArrow(bool hide);
    Qt::Orientation orientation() const { return m_orientation; }
    void setOrientation(Qt::Orientation orientation) { m_orientation = orientation; }

    QSize sizeHint() const override;

signals:
    // Before a key opens the button's instant-popup menu; a receiver may set
    // proceed false to keep it closed.
    void si_menuPoppingUp(bool &proceed);

public slots:
    void openPopupMenu();
    void closePopupMenu();
    // Takes over the look of the button's default action.
    void updateButtonStatusFromAction();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    bool keyboardFocusShown() const;
    void showKeyboardFocus();
    void activateByKey();
    void moveAlongRow(bool forwards);
    void moveAcrossRows(bool down);

    bool m_hideDropdownArrow = false;
    Qt::Orientation m_orientation = Qt::Horizontal;
};

} // namespace VltHelper
