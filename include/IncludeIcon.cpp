#include "IncludeIcon.h"

// Outside any namespace, as Q_INIT_RESOURCE requires. The resource object sits in
// a static library, so nothing would pull it into a program without this call.
static void registerIncludeIcons()
{
    static const bool registered = [] {
        Q_INIT_RESOURCE(includeicons);
        return true;
    }();
    Q_UNUSED(registered);
}

namespace {
IncludeIconProvider *g_provider = nullptr;
}

void setIncludeIconProvider(IncludeIconProvider *provider)
{
    g_provider = provider;
}

IncludeIconProvider *includeIconProvider()
{
    return g_provider;
}

QIcon includeIcon(QString name)
{
    if (g_provider)
        return g_provider->icon(QStringLiteral("incl-") + name);
    registerIncludeIcons();
    return QIcon(QStringLiteral(":/include/icons/") + name + QStringLiteral(".png"));
}
