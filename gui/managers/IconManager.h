#pragma once
// The program's icon manager: every GUI icon by base name from the resource folder
// ":/gui/icons", the program icon, the tone editing's cursors and the program's
// four icon sizes, derived once from the platform style and the device pixel ratio
// so that icons land on pixel sizes the artwork has. It is also the icon provider
// of the shared code ("incl-" names). GUI thread only.
#include "IncludeIcon.h"

#include <QCursor>
#include <QObject>
#include <QPointer>
#include <QSize>
#include <QStyle>

namespace VltHelper {
class IconProvider;
}

class IconManager : public QObject, public IncludeIconProvider
{
    Q_OBJECT
public:
    // Enters itself into the owner's guarded pointer first, then computes the sizes
    // from the current application style, sets up the provider and installs itself
    // as the shared code's icon provider (until it is destroyed).
    explicit IconManager(QPointer<IconManager> *guardedPtr);
    ~IconManager() override;

    // The icon of that base name; null when no file has it.
    QIcon icon(QString name) override;
    // "vltTrellune-" and the program variant.
    QIcon prgIcon();
    QCursor cursorToneCursor();
    QCursor cursorToneTracking(bool copy);

    QSize normalIconSize() const { return m_normalIconSize; }
    QSize toolBarIconSize() const { return m_toolBarIconSize; }
    QSize largeToolBarIconSize() const { return m_largeToolBarIconSize; }
    QSize largeIconSize() const { return m_largeIconSize; }
    // The normal icon width / 16.
    double scaleFactor() const { return m_normalIconSize.width() * 0.0625; }
    // The icon width the program style reports for that metric; -1 for the others.
    int iconSizeForMetric(QStyle::PixelMetric metric) const;

    VltHelper::IconProvider *iconProvider() const { return m_iconProvider; }

    // A logical size snapped so that it covers 16, 20, 24 or 32 device pixels where
    // it is close to one of them (larger sizes stay).
    static int snapIconSize(int size, qreal devicePixelRatio);
    struct IconSizes
    {
        int normal, toolBar, largeToolBar, large;
    };
    // The four sizes from the style's button icon size.
    static IconSizes iconSizesFor(int buttonIconSize, qreal devicePixelRatio);

private:
    QSize m_normalIconSize;
    QSize m_toolBarIconSize;
    QSize m_largeToolBarIconSize;
    QSize m_largeIconSize;
    VltHelper::IconProvider *m_iconProvider = nullptr;
};
