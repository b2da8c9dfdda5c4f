#pragma once
// Fatal internal-error report: the program's one reaction to a broken invariant.
#include <QString>

// Logs "ERR:" with the message, shows the critical box "Schwerer Fehler" where a
// person can answer it, and ends the process with exit code 1. Never returns.
// Any thread: a worker hands the box to the GUI thread and blocks until it is
// closed; when the GUI thread does not pick it up in time (it may itself be
// waiting for that worker) the process ends without the box.
[[noreturn]] void ERR(const QString &msg);

// The box's text for a message, as shown (for tests and for the copy in the
// helper widget library).
QString errBoxText(const QString &msg);

// The report's common end, also behind the helper widget library's own report:
// shows the critical box with the title and text where a person can answer it
// (handed to the GUI thread from a worker, as ERR does) and ends the process with
// exit code 1. Where no box can be shown, textToStderr writes the text to stderr
// instead, so that the reason is not lost. Never returns. Any thread.
[[noreturn]] void errShowBoxAndExit(const QString &title, const QString &text, bool textToStderr);

// True when a message box can be shown to a person: a QApplication exists on an
// interactive platform (not offscreen or minimal).
bool errCanShowBox();
