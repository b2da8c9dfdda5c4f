#pragma once
// Why a file could not be written, in the user's words: a full disk says so
// in German, any other failure gives the system's own message. Any thread.
#include <QCoreApplication>
#include <QString>

class QFileDevice;

class FileErrorText
{
    Q_DECLARE_TR_FUNCTIONS(FileErrorText)
public:
    // The reason of the file's last error. A full disk is recognised by the
    // system's message for it, or, where the failure left no message (Qt's
    // "Unknown error" after a failed flush of a buffered write), by no byte
    // being left free on the file's volume.
    static QString writeError(const QFileDevice &file);
    // "Der Datenträger ist voll."
    static QString diskFullText();
    // The system's message for "no space left on device", as Qt gives it.
    static bool isDiskFullMessage(const QString &message);
};
