/*
 * Builds the banner's row from left to right: the product name, a stretch, then the window
 * buttons, which the stretch pushes to the right edge. The buttons come from one table of object
 * name, standard icon, tooltip and MainWindow slot. A click looks up the surrounding window and
 * calls the table's slot on it.
 */
#include "gui/panels/BannerWidget.h"

#include "gui/MainWindow.h"

#include "ConstIdentity.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QStyle>
#include <QToolButton>

BannerWidget::BannerWidget(QWidget *parent) : QWidget(parent)
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *name = new QLabel(APP_NAME_VERSION, this);
    name->setObjectName(QStringLiteral("lbPrgName"));
    layout->addWidget(name);
    layout->addStretch(1);

    // The window the banner sits in when a button is pressed, not when it was built.
    using Slot = void (MainWindow::*)();
    const struct
    {
        const char *name;
        QStyle::StandardPixmap icon;
        const char *tip;
        Slot slot;
    } buttons[] = {
        {"buWindMinimize", QStyle::SP_TitleBarMinButton, QT_TR_NOOP("Minimieren"), &MainWindow::on_windMinimize},
        {"buWindMaximize", QStyle::SP_TitleBarMaxButton, QT_TR_NOOP("Maximieren"), &MainWindow::on_windMaximize},
        {"buWindFullScreen", QStyle::SP_TitleBarNormalButton, QT_TR_NOOP("Vollbild"), &MainWindow::on_windFullScreen},
    };
    for (const auto &b : buttons) {
        auto *button = new QToolButton(this);
        button->setObjectName(QLatin1String(b.name));
        button->setIcon(style()->standardIcon(b.icon));
        // QT_TR_NOOP only marks the table's texts for translation; the lookup happens here, once
        // for each button.
        button->setToolTip(tr(b.tip));
        button->setAutoRaise(true);
        layout->addWidget(button);
        // Copied by value, because the lambda outlives the local table.
        const Slot slot = b.slot;
        connect(button, &QToolButton::clicked, this, [this, slot] {
            // In a window that is not a MainWindow the cast gives null and the click does nothing.
            if (auto *mainWindow = qobject_cast<MainWindow *>(window()))
                (mainWindow->*slot)();
        });
    }
}
