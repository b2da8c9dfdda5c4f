#pragma once
// The program's identity: names, web pages, organisation and settings names.
#include <QString>

inline const QString APP_NAME = QStringLiteral("Veltrano Marisco");
inline const QString APP_SHORT_NAME = QStringLiteral("Marisco");
inline const QString APP_INTERNAL_NAME = QStringLiteral("vltMarisco");
inline const QString APP_NAME_VERSION = APP_NAME + " " + QString::number(1);

// Web-page templates; %1 is the language code.
inline const QString URL_HOME = QStringLiteral("https://www.veltrano.com/home_%1.cfm");
inline const QString URL_MY_ACCOUNT = QStringLiteral("https://www.veltrano.com/my_veltrano_%1.cfm");
inline const QString URL_NEWSLETTER = QStringLiteral("https://www.veltrano.com/newsletter_%1.cfm");
inline const QString URL_PRODUCT = QStringLiteral("https://www.veltrano.com/veltrano_marisco_%1.cfm");
inline const QString URL_VIDEOS = QStringLiteral("https://www.veltrano.com/veltrano_marisco_videos_%1.cfm");
inline const QString URL_NEWS_FEED = QStringLiteral("https://www.veltrano.com/feed-marisco-%1");

// Organisation and application names of the settings store; each major version
// keeps settings of its own. (On Linux the backslash becomes a sub-folder where the
// application name is set.)
inline const QString ORG_NAME = QStringLiteral("veltrano-software");
inline const QString ORG_DOMAIN = QStringLiteral("veltrano.com");
inline const QString APP_SETTINGS_NAME = QStringLiteral("Veltrano Marisco\\") + QString::number(1);

inline const QString SETTINGS_GRP_APP = QStringLiteral("app");
// Folders last used in the remembering file dialogs.
inline const QString SETTINGS_KEY_LAST_DOC_DIR = QStringLiteral("app/lastFileDlgDocDir");
inline const QString SETTINGS_KEY_LAST_EXPORT_DIR = QStringLiteral("app/lastFileDlgExportDir");
inline const QString SETTINGS_KEY_LAST_TEMPLATE_DIR = QStringLiteral("app/lastFileDlgTemplateDir");
