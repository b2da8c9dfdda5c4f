/*
 * Turns down every load and save: err gets one fixed translated message and the result is false.
 */
#include "kernel/SoundDoc.h"

bool SoundDoc::load(const QString &, QString &err)
{
    err = tr("Noch nicht implementiert.");
    return false;
}

bool SoundDoc::save(const QString &, QString &err)
{
    err = tr("Noch nicht implementiert.");
    return false;
}
