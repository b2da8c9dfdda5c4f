#pragma once
// Text, time, path, JSON, XML and checksum helpers shared by the document,
// settings and GUI code. They keep no state and may run on any thread.
#include <QJsonObject>
#include <QString>

#include <atomic>

class QDomDocument;

// The module directory: with useCommandLine the rest of the first program
// argument starting with "-moduleDir=" (case-sensitive, taken as it is; *found
// set to true), otherwise the application's directory. Needs the application
// object.
QString getModuleDir(bool useCommandLine, bool *found = nullptr);

// The path without its last suffix; a dot inside a directory name ("/" or "\"
// after it) leaves the path unchanged.
QString pathWithoutSuffix(const QString &path);

// "m:ss", or "h:mm:ss" from one hour on; the clock wraps at 24 hours and counts
// back from midnight for negative times. zeroTemplate replaces every character
// but ":" by "0", a text of the same width for measuring.
QString secToTimeText(double seconds, bool zeroTemplate);
// Whole seconds from "m:ss", failing that "h:mm:ss"; -1 when neither fits.
int timeTextToSec(const QString &text);

// A text longer than maxLength becomes its head, the ellipsis and its tail,
// maxLength characters in total (never shorter than the ellipsis).
QString elideMiddle(const QString &text, int maxLength, const QString &ellipsis);
// Removes leading characters that occur in chars.
void removeLeadingChars(QString &text, const QString &chars);

// MD5 of the file's contents as 32 lower-case hex digits; the empty text when
// the file cannot be opened or read.
QString fileMd5Hex(const QString &path);
// The same, given up (the empty text) as soon as stop turns true: for a
// checksum that reads the file beside other work that may fail or be cancelled.
QString fileMd5Hex(const QString &path, const std::atomic<bool> &stop);

// Optional JSON members: a missing key leaves `out` as it is (the caller's
// default); a member of another JSON type reads as 0, false or the empty text.
// The integer readers round halves up (Qt's qRound) and keep the low bits.
void readJsonByte(const QJsonObject &obj, const QString &key, quint8 &out);
void readJsonBool(const QJsonObject &obj, const QString &key, bool &out);
void readJsonDouble(const QJsonObject &obj, const QString &key, double &out);
void readJsonUInt(const QJsonObject &obj, const QString &key, quint32 &out);
void readJsonShort(const QJsonObject &obj, const QString &key, qint16 &out);
void readJsonString(const QJsonObject &obj, const QString &key, QString &out);

// The document element as XML text, attributes sorted by name so that the text
// does not depend on the DOM's attribute order. indent < 0: one line; otherwise
// one element per line, indented by that many blanks per level. Elements,
// comments and text are written; other node kinds are left out.
QString domToString(const QDomDocument &doc, int indent);
