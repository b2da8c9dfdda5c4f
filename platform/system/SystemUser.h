#pragma once
// The login name of the user running the program, for names that must differ
// between users (the single-instance group). Any thread.
#include <QString>

// The name from the password database for the effective user; when it has no
// entry, the USER variable; empty when neither is known.
QString systemUserName();
