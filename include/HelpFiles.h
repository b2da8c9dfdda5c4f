#pragma once
// The names of the help's files and addresses, shared by the help manager and
// the build tool that writes the help collections and PDF manuals, so that the
// addresses the program asks for are the ones the collections hold.
#include <QString>
#include <QStringList>

#include <algorithm>

#include "ConstIdentity.h"

namespace helpFiles {

// The organisation's domain reversed ("veltrano.com" -> "com.veltrano").
inline QString reversedDomain()
{
    QStringList parts = ORG_DOMAIN.split(QLatin1Char('.'));
    std::reverse(parts.begin(), parts.end());
    return parts.join(QLatin1Char('.'));
}

// The help namespace: the host of every help address.
inline QString helpNamespace(const QString &variant, const QString &helpLanguage)
{
    return reversedDomain() + QStringLiteral(".vltTrellune-") + variant + QLatin1Char('-') + helpLanguage;
}

// The help page's file name; it lies in the virtual folder below.
inline QString pageName(const QString &variant, const QString &helpLanguage)
{
    return QStringLiteral("vltTrellune-") + variant + QLatin1Char('-') + helpLanguage + QStringLiteral(".html");
}

inline const QString VIRTUAL_FOLDER = QStringLiteral("doc");

// "vltMarisco-<lang>": with ".qhc" the collection, with ".pdf" the manual.
inline QString baseName(const QString &helpLanguage)
{
    return APP_INTERNAL_NAME + QLatin1Char('-') + helpLanguage;
}

// The viewer's cache folder below the generic data location: organisation,
// product name with major version, "doc".
inline QString cacheDirName()
{
    return ORG_NAME + QLatin1Char('/') + APP_NAME + QLatin1Char(' ') + QString::number(1) + QStringLiteral("/doc");
}

// Every help language the program can ask for.
inline QStringList languages()
{
    return {QStringLiteral("de"), QStringLiteral("fi"), QStringLiteral("gb"), QStringLiteral("us")};
}

// The targets the program opens; each is an anchor of the page.
inline QStringList targets()
{
    return {QStringLiteral("config"),      QStringLiteral("configExpert"), QStringLiteral("configPlayback"),
            QStringLiteral("singing"),     QStringLiteral("useSpleeter"),  QStringLiteral("tabStart"),
            QStringLiteral("tabScore"),    QStringLiteral("tabBarlines"),  QStringLiteral("tabLayout"),
            QStringLiteral("tabTempo"),    QStringLiteral("tabExport")};
}

} // namespace helpFiles
