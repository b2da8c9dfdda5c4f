/*
 * Looks suffixes up without regard to case, so "MP3" matches a stored "mp3".
 */
#include "kernel/DocFileTypes.h"

bool DocFileTypes::containsOpenSuffix(const QString &suffix) const
{
    return openSuffixes.contains(suffix, Qt::CaseInsensitive);
}

bool DocFileTypes::containsSaveSuffix(const QString &suffix) const
{
    return saveSuffixes.contains(suffix, Qt::CaseInsensitive);
}
