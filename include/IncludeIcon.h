#pragma once
// The small icons of the shared notation and dialog code. The application's icon
// manager may supply its own (mostly scalable) versions; without it the built-in
// PNG set under ":/include/icons/" is used. GUI thread only.
#include <QIcon>
#include <QString>

class IncludeIconProvider
{
public:
    virtual ~IncludeIconProvider() = default;
    // name carries the prefix "incl-".
    virtual QIcon icon(QString name) = 0;
};

// Installs the provider that includeIcon asks first; nullptr falls back to the
// built-in set.
void setIncludeIconProvider(IncludeIconProvider *provider);
IncludeIconProvider *includeIconProvider();

QIcon includeIcon(QString name);
