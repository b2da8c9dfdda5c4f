/*
 * Stores the values a section's container reads back; changing the expanded state emits a signal,
 * while the other setters store silently.
 */
#include "RubricContentWidget.h"

namespace VltHelper {

RubricContentWidget::RubricContentWidget(QWidget *parent)
    : QWidget(parent)
{
}

void RubricContentWidget::setTitle(const QString &title)
{
    m_title = title;
}

void RubricContentWidget::setTitleStyleSheet(const QString &styleSheet)
{
    m_titleStyleSheet = styleSheet;
}

void RubricContentWidget::setTitleToolTip(const QString &toolTip)
{
    m_titleToolTip = toolTip;
}

void RubricContentWidget::setExpanded(bool expanded)
{
    if (expanded == m_expanded)
        return;
    // Stored before the signal, so a slot reading isExpanded() sees the new value and one setting
    // it again stops at the check above.
    m_expanded = expanded;
    emit si_rubricExpandedChanged(expanded);
}

void RubricContentWidget::setExpandable(bool expandable)
{
    m_expandable = expandable;
}

void RubricContentWidget::addTitleWidget(QWidget *widget, bool shownOnlyWhenExpanded, bool atEnd)
{
    if (!widget)
        return;
    widget->setParent(this);
    m_titleWidgets.push_back({widget, shownOnlyWhenExpanded, atEnd});
}

} // namespace VltHelper
