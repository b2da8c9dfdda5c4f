/*
 * Builds one bar and one label per task, then serves progress reports on the GUI thread. Each
 * report that gets through the throttle paints its row and runs the event loop, which is where a
 * Cancel click reaches reject(). That only sets a flag, and the answer of reportRow carries it
 * back to the computation.
 */
#include "BackgrWorkGroupDlg.h"

#include "IncludeIcon.h"
#include "ProgramClock.h"
#include "Rounding.h"
#include "ToolsGui.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QProgressBar>
#include <QStyle>
#include <QVBoxLayout>

#include <algorithm>

BackgrWorkGroupDlg::BackgrWorkGroupDlg(const QVector<QString> &rowTexts, const QString &text, QWidget *parent)
    : QDialog(parent)
{
    m_iconSize = style()->pixelMetric(QStyle::PM_ButtonIconSize);
    setWindowTitle(tr("Bitte warten"));
    removeContextHelpButton(this);

    auto *topLabel = new QLabel(text, this);
    topLabel->setVisible(!text.isEmpty());

    auto *grid = new QGridLayout;
    for (int i = 0; i < rowTexts.size(); ++i) {
        auto *bar = new QProgressBar(this);
        bar->setRange(0, 100);
        // QProgressBar replaces %p, %v and %m in a format, so a row text containing them would
        // show numbers there.
        bar->setFormat("  " + rowTexts[i]);
        bar->setTextVisible(true);
        bar->setValue(1);
        bar->setValue(0);
        const int textWidth = QFontMetrics(bar->font()).horizontalAdvance(bar->format());
        // Leaves half the text width spare, but at least 300 pixels: a text of 180 gives 300, one
        // of 240 gives 360.
        bar->setMinimumWidth(std::max(300, roundHalfAway(1.5 * textWidth)));

        // The widest text is set only to measure the fixed column width; it is cleared once the
        // layout is built.
        auto *percent = new QLabel("100%", this);
        percent->setAlignment(Qt::AlignCenter);
        percent->setFixedWidth(std::max(percent->sizeHint().width(), m_iconSize));
        percent->setMinimumHeight(m_iconSize);

        grid->addWidget(bar, i, 0);
        grid->addWidget(percent, i, 1);
        m_bars.append(bar);
        m_percentLabels.append(percent);
    }

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::rejected, this, &BackgrWorkGroupDlg::reject);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(topLabel);
    layout->addLayout(grid);
    layout->addWidget(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    for (QLabel *label : m_percentLabels)
        label->setText(QString());
    m_cancelled = false;
    m_lastReportTime = 0.0;
}

bool BackgrWorkGroupDlg::reportRow(int row, double value)
{
    const double now = getTimeSec();
    // A bad row is ignored but still gets the cancel state. A value dropped by the throttle is not
    // shown later unless it is reported again.
    if (row >= 0 && row < m_bars.size() && (value == 0.0 || value == 1.0 || now > m_lastReportTime + 0.05)) {
        const int percent = roundHalfUp(value * 100.0);
        m_bars[row]->setValue(percent);
        // Tests the value, not the rounded percentage: 0.996 shows "100%", and the tick waits for
        // 1.
        if (value < 1.0)
            m_percentLabels[row]->setText(QStringLiteral("%1%").arg(percent));
        else
            m_percentLabels[row]->setPixmap(includeIcon("accept").pixmap(m_iconSize, m_iconSize));
        repaint();
        // Must come before the return, so that a click handled here already counts in this answer.
        QCoreApplication::processEvents();
        m_lastReportTime = now;
    }
    return !m_cancelled;
}

void BackgrWorkGroupDlg::reject()
{
    // QDialog::reject is not called, as it would hide the dialog.
    m_cancelled = true;
}
