/*
 * Turns the last error of a written file into a message. The system's text decides first, and the
 * volume's free space is consulted only when that text says nothing.
 */
#include "FileErrorText.h"

#include <QFileDevice>
#include <QFileInfo>
#include <QStorageInfo>

#include <cerrno>

QString FileErrorText::diskFullText()
{
    return tr("Der Datenträger ist voll.");
}

bool FileErrorText::isDiskFullMessage(const QString &message)
{
    return !message.isEmpty() && message == qt_error_string(ENOSPC);
}

QString FileErrorText::writeError(const QFileDevice &file)
{
    const QString message = file.errorString();
    if (isDiskFullMessage(message))
        return diskFullText();
    // Qt may deliver its placeholder raw or translated, so both forms count as no message.
    const bool vague = message.isEmpty() || message == QLatin1String("Unknown error")
                       || message == QCoreApplication::translate("QIODevice", "Unknown error");
    if (vague && !file.fileName().isEmpty()) {
        const QStorageInfo volume(QFileInfo(file.fileName()).absolutePath());
        if (volume.isValid() && volume.isReady() && volume.bytesAvailable() == 0)
            return diskFullText();
    }
    return message;
}
