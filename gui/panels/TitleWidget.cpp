/*
 * Lays out one row of left bar, centred title with help field, and right bar, and turns mouse
 * input in the top strip into split signals. A left press there starts a drag and fixes its
 * origin; moves then report offsets from it until a release ends the drag. No border is moved
 * here: that is left to the receivers of the signals. Mouse events that are not part of a drag are
 * ignored, so that they go on to the parent.
 */
#include "TitleWidget.h"

#include "HelpField.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QToolBar>

TitleWidget::TitleWidget(QWidget *parent) : QFrame(parent)
{
    m_label = new QLabel(this);
    // Mouse events over the title reach this widget, so a drag can also start on the label.
    m_label->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_helpField = new HelpField(this, false);
    m_leftBar = new QToolBar(this);
    m_rightBar = new QToolBar(this);
    // Their own cursor, so that the title bar's split cursor does not reach them.
    m_helpField->setCursor(m_helpField->cursor());
    m_leftBar->setCursor(m_leftBar->cursor());
    m_rightBar->setCursor(m_rightBar->cursor());
    m_leftBar->setMouseTracking(true);
    m_rightBar->setMouseTracking(true);
    m_rightBar->addWidget(new QWidget(m_rightBar));
    m_leftBar->hide();
    m_rightBar->hide();

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    auto *left = new QHBoxLayout;
    left->setContentsMargins(6, 3, 3, 3);
    left->addWidget(m_leftBar);
    auto *middle = new QHBoxLayout;
    middle->setContentsMargins(5, 5, 5, 5);
    middle->setSpacing(5);
    middle->addStretch();
    middle->addWidget(m_label);
    middle->addWidget(m_helpField);
    middle->addStretch();
    auto *right = new QHBoxLayout;
    right->setContentsMargins(3, 3, 3, 3);
    right->addWidget(m_rightBar);
    row->addLayout(left);
    row->addLayout(middle, 1);
    row->addLayout(right);

    // Reserves the help field's preferred height even while it is hidden.
    m_label->setMinimumHeight(m_helpField->sizeHint().height());
    setMinimumWidth(1);
    // Without tracking, moves arrive only while a button is held, and the split cursor would not
    // appear on hovering.
    setMouseTracking(true);
}

void TitleWidget::addAction(QAction *action, bool right)
{
    QToolBar *bar = right ? m_rightBar : m_leftBar;
    bar->addAction(action);
    bar->show();
}

void TitleWidget::setText(const QString &text) { m_label->setText(text); }

QString TitleWidget::text() const { return m_label->text(); }

void TitleWidget::setHelpText(const QString &text)
{
    m_helpField->setHelpText(text);
    m_helpField->setVisible(!text.isEmpty());
}

QString TitleWidget::helpText() const { return m_helpField->helpText(); }

void TitleWidget::mousePressEvent(QMouseEvent *event)
{
    // With the height of 6, the rows y = 0 to 5 start a drag.
    if (m_splitDrag && event->button() == Qt::LeftButton && event->pos().y() < m_dragZoneHeight) {
        m_dragging = true;
        // Global coordinates, because this widget may itself move during the drag: a press at 300
        // and a move to 312 give 12 wherever the widget is by then.
        m_pressY = event->globalPos().y();
        emit si_splitStart();
        return;
    }
    event->ignore();
}

void TitleWidget::mouseMoveEvent(QMouseEvent *event)
{
    if (m_dragging) {
        emit si_splitMove(event->globalPos().y() - m_pressY);
        return;
    }
    // The rect() test is needed because a negative y would pass the height test.
    if (m_splitDrag && rect().contains(event->pos()) && event->pos().y() < m_dragZoneHeight)
        setCursor(Qt::SplitVCursor);
    else
        unsetCursor();
    event->ignore();
}

void TitleWidget::mouseReleaseEvent(QMouseEvent *event)
{
    if (m_dragging) {
        m_dragging = false;
        emit si_splitEnd();
        return;
    }
    event->ignore();
}
