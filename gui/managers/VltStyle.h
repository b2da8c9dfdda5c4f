#pragma once
// The program's proxy style: it reports the icon manager's icon sizes, draws
// disabled icons faded and adds height to menu items on macOS Big Sur. The style
// manager installs it; the application owns it then. GUI thread only.
#include <QPointer>
#include <QProxyStyle>

class IconManager;

class VltStyle : public QProxyStyle
{
    Q_OBJECT
public:
    // On the application's default base style; the icon manager is not owned.
    explicit VltStyle(IconManager *iconManager);

    int pixelMetric(PixelMetric metric, const QStyleOption *option = nullptr,
                    const QWidget *widget = nullptr) const override;
    QSize sizeFromContents(ContentsType type, const QStyleOption *option, const QSize &size,
                           const QWidget *widget) const override;
    QPixmap generatedIconPixmap(QIcon::Mode iconMode, const QPixmap &pixmap,
                                const QStyleOption *option) const override;

    // The pixmap at 30 % opacity on transparent, with the pixmap's own device pixel
    // ratio, so that a high-resolution icon keeps its logical size.
    static QPixmap fadedPixmap(const QPixmap &pixmap);

private:
    QPointer<IconManager> m_iconManager;
};
