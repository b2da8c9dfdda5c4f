/*
 * Tries a rule of its own for each of Qt's style queries and leaves the rest to QProxyStyle. Icon
 * sizes are asked of the icon manager at every query, so a changed answer there needs no new style
 * object.
 */
#include "VltStyle.h"

#include "IconManager.h"
#include "gui/app/App.h"

#include <QPainter>

VltStyle::VltStyle(IconManager *iconManager) : m_iconManager(iconManager)
{
}

int VltStyle::pixelMetric(PixelMetric metric, const QStyleOption *option, const QWidget *widget) const
{
    if (m_iconManager) {
        // A negative size means that the manager has no answer for this metric; 0 counts as a real
        // size.
        const int size = m_iconManager->iconSizeForMetric(metric);
        if (size >= 0)
            return size;
    }
    return QProxyStyle::pixelMetric(metric, option, widget);
}

QSize VltStyle::sizeFromContents(ContentsType type, const QStyleOption *option, const QSize &size,
                                 const QWidget *widget) const
{
    QSize result = QProxyStyle::sizeFromContents(type, option, size, widget);
    if (type == CT_MenuItem && App::isBigSur())
        result.rheight() += 4;
    return result;
}

QPixmap VltStyle::generatedIconPixmap(QIcon::Mode iconMode, const QPixmap &pixmap, const QStyleOption *option) const
{
    if (iconMode == QIcon::Disabled)
        return fadedPixmap(pixmap);
    return QProxyStyle::generatedIconPixmap(iconMode, pixmap, option);
}

QPixmap VltStyle::fadedPixmap(const QPixmap &pixmap)
{
    if (pixmap.isNull())
        return pixmap;
    QPixmap result(pixmap.size());
    // Set before painting, so that source and target use the same logical units: at ratio 2, 32 x
    // 32 pixels are drawn as 16 x 16 units and fill the result exactly.
    result.setDevicePixelRatio(pixmap.devicePixelRatioF());
    result.fill(Qt::transparent);
    QPainter painter(&result);
    painter.setOpacity(0.3);
    painter.drawPixmap(0, 0, pixmap);
    return result;
}
