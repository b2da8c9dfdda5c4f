#pragma once
// The base of the side-panel sections (rubrics): it carries the section's title,
// title tip and style sheet, the widgets placed into the title and the expanded
// state. The container that shows a section reads these; the base draws nothing.
#include <QString>
#include <QWidget>

#include <vector>

namespace VltHelper {

class RubricContentWidget : public QWidget
{
    Q_OBJECT

public:
    struct TitleWidget
    {
        QWidget *widget = nullptr; // a child of the section, not owned by the record
        bool shownOnlyWhenExpanded = false;
        bool atEnd = false; // at the end of the title row rather than at its start
    };

    explicit RubricContentWidget(QWidget *parent = nullptr);

    QString title() const { return m_title; }
    QString titleStyleSheet() const { return m_titleStyleSheet; }
    bool isExpanded() const { return m_expanded; }
    QString titleToolTip() const { return m_titleToolTip; }
    const std::vector<TitleWidget> &titleWidgets() const { return m_titleWidgets; }
    bool isExpandable() const { return m_expandable; }

    void setTitle(const QString &title);
    void setTitleStyleSheet(const QString &styleSheet);
    void setTitleToolTip(const QString &toolTip);
    // Emits si_rubricExpandedChanged only when the value changes.
    void setExpanded(bool expanded);
    void setExpandable(bool expandable);
    // Makes the widget a child of the section and appends its record.
    void addTitleWidget(QWidget *widget, bool shownOnlyWhenExpanded, bool atEnd);

signals:
    void si_rubricExpandedChanged(bool bExp);

private:
    QString m_title;
    QString m_titleStyleSheet;
    bool m_expanded = true;
    QString m_titleToolTip;
    std::vector<TitleWidget> m_titleWidgets;
    bool m_expandable = true;
};

} // namespace VltHelper
