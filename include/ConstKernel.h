#pragma once
// Settings groups of the kernel.
#include <QString>

inline const QString SETTINGS_GRP_KERNEL = QStringLiteral("kernel");
inline const QString SETTINGS_GRP_SOUNDMANAGER = QStringLiteral("kernel/soundManager");
