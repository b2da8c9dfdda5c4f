#pragma once
// One command of the command channel with its reply: the client fills command
// and args, the server's receiver fills result and results.
#include <QVariantList>
#include <QtGlobal>

namespace VltHelper {

struct VltIPCCommand
{
    qint32 command = 0;
    QVariantList args;
    // Set by the server: 0 for success, otherwise the command's own meaning.
    qint32 result = 0;
    QVariantList results;
};

} // namespace VltHelper
