/*
 * Gives the module's QObject a fixed name for lookups.
 */
#include "VltTuneObject.h"

namespace VltTune {

vlttuneObject::vlttuneObject(QObject *parent)
    : QObject(parent)
{
    setObjectName("vlttuneObject");
}

} // namespace VltTune
