#pragma once
// Typed reading of values from the settings store and from INI files. A text
// store hands every value back as text, and QVariant would read any text but
// "false" and "0" as true: a value that is not plainly of the asked type gives
// the caller's fallback instead. Any thread.
#include <QVariant>

// true/false (any case, surrounding blanks ignored), 1/0, or a stored bool;
// anything else, and a missing value, gives fallback.
bool settingsBool(const QVariant &value, bool fallback);
