/*
 * Works out four square icon sizes once, at construction, and afterwards answers size and icon
 * requests from the stored results. Icon names go through one provider that reads the resource
 * folder, so the resources are registered before it is set up. The object offers itself to the
 * shared code only as the last step, when icon() has a provider to call, and a later change of
 * style or screen does not alter the sizes.
 */
#include "IconManager.h"

#include "gui/app/App.h"
#include "vltHelper/IconProvider.h"

#include <QApplication>
#include <QDebug>

#include <cmath>

// Outside any namespace, as Q_INIT_RESOURCE requires; the resources sit in a
// static library and would otherwise not be linked in.
static void registerGuiIcons()
{
    Q_INIT_RESOURCE(inclIcons);
    Q_INIT_RESOURCE(guiIcons);
    Q_INIT_RESOURCE(guiIconPngs);
}

namespace {
const QString ICON_FOLDER = QStringLiteral(":/gui/icons");
}

IconManager::IconManager(QPointer<IconManager> *guardedPtr)
{
    if (guardedPtr)
        *guardedPtr = this;
    registerGuiIcons();

    // Needs a running application object, as both the pixel ratio and the style's button icon size
    // come from it.
    const qreal ratio = qApp->devicePixelRatio();
    const IconSizes sizes = iconSizesFor(QApplication::style()->pixelMetric(QStyle::PM_ButtonIconSize), ratio);
    m_normalIconSize = QSize(sizes.normal, sizes.normal);
    m_toolBarIconSize = QSize(sizes.toolBar, sizes.toolBar);
    m_largeToolBarIconSize = QSize(sizes.largeToolBar, sizes.largeToolBar);
    m_largeIconSize = QSize(sizes.large, sizes.large);
    qDebug().noquote() << QStringLiteral("icon sizes (pix): normal =") << sizes.normal
                       << QStringLiteral(", toolBar =") << sizes.toolBar << QStringLiteral(", largeToolBar =")
                       << sizes.largeToolBar << QStringLiteral(", large =") << sizes.large;

    // Owned as a child object: it is deleted in QObject's destructor, after the body of
    // ~IconManager has withdrawn this manager from the shared code.
    m_iconProvider = new VltHelper::IconProvider(this);
    m_iconProvider->setFolder(ICON_FOLDER);
    setIncludeIconProvider(this);
}

IconManager::~IconManager()
{
    // The shared code must not ask a manager that is gone.
    if (includeIconProvider() == this)
        setIncludeIconProvider(nullptr);
}

// Converts to device pixels, snaps there and converts back, so the ratio must not be zero. Size 20
// at ratio 1.25 is 25 device pixels, snaps to 24 and returns 19 (19.2 rounded). Anything up to 18
// becomes 16, and from 32 on the value is kept.
int IconManager::snapIconSize(int size, qreal devicePixelRatio)
{
    int d = qRound(size * devicePixelRatio);
    if (d <= 18)
        d = 16;
    else if (d <= 22)
        d = 20;
    else if (d <= 28)
        d = 24;
    else if (d < 32)
        d = 32;
    return qRound(d / devicePixelRatio);
}

// The other three sizes build on the already snapped normal size and are snapped again. A button
// size of 16 gives 16, 20, 24 and 32 at ratio 1; at ratio 1.5 the tool bar size becomes 21,
// because 30 device pixels snap to 32.
IconManager::IconSizes IconManager::iconSizesFor(int buttonIconSize, qreal devicePixelRatio)
{
    IconSizes s;
    s.normal = snapIconSize(buttonIconSize, devicePixelRatio);
    s.toolBar = snapIconSize(qRound(s.normal * 1.25), devicePixelRatio);
    s.largeToolBar = snapIconSize(qRound(s.normal * 1.5), devicePixelRatio);
    s.large = snapIconSize(s.normal * 2, devicePixelRatio);
    return s;
}

// The sizes are square, so the width stands for both sides. The large tool bar size is not
// reported for any metric.
int IconManager::iconSizeForMetric(QStyle::PixelMetric metric) const
{
    switch (metric) {
    case QStyle::PM_ToolBarIconSize:
        return m_toolBarIconSize.width();
    case QStyle::PM_ListViewIconSize:
    case QStyle::PM_SmallIconSize:
    case QStyle::PM_TabBarIconSize:
    case QStyle::PM_ButtonIconSize:
        return m_normalIconSize.width();
    case QStyle::PM_LargeIconSize:
        return m_largeIconSize.width();
    default:
        return -1;
    }
}

QIcon IconManager::icon(QString name)
{
    return m_iconProvider->icon(name);
}

QIcon IconManager::prgIcon()
{
    return icon(QStringLiteral("vltTrellune-") + App::variant());
}

QCursor IconManager::cursorToneCursor()
{
    // The hot spot lies on the left edge, halfway down the 20 pixels requested; it has to be
    // adapted if the artwork or the requested size changes.
    return QCursor(icon(QStringLiteral("cursorToneCursor")).pixmap(20, 20), 0, 10);
}

QCursor IconManager::cursorToneTracking(bool copy)
{
    const QString name = copy ? QStringLiteral("cursorToneTrackingCopy") : QStringLiteral("cursorToneTracking");
    return QCursor(icon(name).pixmap(36, 50), 0, 30);
}
