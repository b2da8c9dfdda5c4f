#pragma once
// The helper library's fatal error report, for its own consistency checks.
#include <QString>

namespace VltHelper {

// Shows the critical box "Schwerer Fehler" with the message (texts of the context
// "VltHelper::Tools_ERR") and ends the process with exit code 1; where no box can
// be shown (offscreen, console programs) the box's text goes to stderr instead.
// Unlike the foundation's report it writes no debug line. The message is the class
// and method name, " - " and the reason. Never returns. Any thread.
[[noreturn]] void ERR(const QString &msg);

// The box's text for a message.
QString errBoxText(const QString &msg);

} // namespace VltHelper
