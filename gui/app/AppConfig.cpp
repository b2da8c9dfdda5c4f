/*
 * Moves the record to and from one settings group, taking the defaults for both directions from a
 * fresh AppConfig, so a changed default reaches stores that lack the key.
 */
#include "AppConfig.h"

#include <QSettings>

#include "SettingsValue.h"

namespace {

const QString KEY_SEVERAL_INSTANCES = QStringLiteral("allowSeveralInstances");
const QString KEY_SYSTEM_PROXY = QStringLiteral("useSystemProxy");

// With default true, storing true into an empty store writes nothing. If the key already holds
// false, true is written, or the old false would come back at the next read.
void writeBool(QSettings &settings, const QString &key, bool value, bool defaultValue)
{
    if (value != defaultValue || settings.contains(key))
        settings.setValue(key, value);
}

} // namespace

void AppConfig::serialize(QSettings &settings, const QString &group, bool store)
{
    const AppConfig defaults;
    settings.beginGroup(group);
    if (store) {
        writeBool(settings, KEY_SEVERAL_INSTANCES, allowSeveralInstances, defaults.allowSeveralInstances);
        writeBool(settings, KEY_SYSTEM_PROXY, useSystemProxy, defaults.useSystemProxy);
    } else {
        *this = defaults;
        allowSeveralInstances = settingsBool(settings.value(KEY_SEVERAL_INSTANCES), allowSeveralInstances);
        useSystemProxy = settingsBool(settings.value(KEY_SYSTEM_PROXY), useSystemProxy);
        proxyAtStart = useSystemProxy;
    }
    settings.endGroup();
}

// Compares proxyAtStart too, so records with equal stored settings can still differ.
bool AppConfig::operator==(const AppConfig &other) const
{
    return allowSeveralInstances == other.allowSeveralInstances && useSystemProxy == other.useSystemProxy
        && proxyAtStart == other.proxyAtStart;
}
