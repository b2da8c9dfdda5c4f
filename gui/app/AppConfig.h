#pragma once
// The application's own configuration, edited in the settings dialog and held
// by the application object; stored key by key in the settings store.
#include <QMetaType>
#include <QString>

class QSettings;

struct AppConfig
{
    // A later start runs as an instance of its own; when false it hands its
    // file to the running instance and ends.
    bool allowSeveralInstances = true;
    // Network access uses the system's proxy configuration (applied at start).
    bool useSystemProxy = false;
    // useSystemProxy as read at start-up: the proxy choice in effect in this run.
    // Never stored.
    bool proxyAtStart = false;

    // Reads (store false) or writes the record in the sub-group `group` of the
    // settings' current group. Reading starts from the defaults; a missing key
    // or one that holds no bool keeps the default. Writing stores a key only
    // when its value differs from the default or the key already exists, so a
    // store never gains keys that only repeat defaults.
    void serialize(QSettings &settings, const QString &group, bool store);

    bool operator==(const AppConfig &other) const;
    bool operator!=(const AppConfig &other) const { return !(*this == other); }
};

Q_DECLARE_METATYPE(AppConfig)
