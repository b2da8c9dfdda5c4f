/*
 * Gives the abstract device its destructor, which does no work itself.
 */
#include "kernel/sound/CSoundDevice.h"

CSoundDevice::~CSoundDevice() = default;
