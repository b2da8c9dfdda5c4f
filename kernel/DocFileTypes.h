#pragma once
// What files a document kind opens and saves: the suffixes (without the dot,
// compared case-insensitively) and the file-dialog filters that go with them.
#include <QString>
#include <QStringList>

struct DocFileTypes
{
    QStringList openSuffixes;
    QStringList openFilters;
    QStringList saveSuffixes;
    QStringList saveFilters;

    bool containsOpenSuffix(const QString &suffix) const;
    bool containsSaveSuffix(const QString &suffix) const;
};
