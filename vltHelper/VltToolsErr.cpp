/*
 * Wraps a message in the fatal error text and passes it to the foundation's errShowBoxAndExit;
 * errBoxText yields the same text without ending the process.
 */
#include "VltToolsErr.h"

#include "ToolsErr.h"

#include <QCoreApplication>

namespace VltHelper {

QString errBoxText(const QString &msg)
{
    return QCoreApplication::translate("VltHelper::Tools_ERR",
                                       "Bei der Ausführung des Programms ist ein Fehler aufgetreten.\n\n%1\n\n"
                                       "Das Programm wird beendet.")
        .arg(msg);
}

void ERR(const QString &msg)
{
    errShowBoxAndExit(QCoreApplication::translate("VltHelper::Tools_ERR", "Schwerer Fehler"), VltHelper::errBoxText(msg),
                      true);
}

} // namespace VltHelper
