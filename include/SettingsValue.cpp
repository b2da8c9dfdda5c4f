/*
 * Turns a loosely typed stored value into a bool by its actual type, so that text and numbers
 * count only in their exact forms.
 */
#include "SettingsValue.h"

#include <QString>

bool settingsBool(const QVariant &value, bool fallback)
{
    switch (value.userType()) {
    case QMetaType::Bool:
        return value.toBool();
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong: {
        const qlonglong n = value.toLongLong();
        // A stored 2 gives fallback here, where QVariant's own toBool would say true.
        return n == 0 || n == 1 ? n == 1 : fallback;
    }
    case QMetaType::QString:
    case QMetaType::QByteArray: {
        const QString text = value.toString().trimmed();
        if (text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0 || text == QLatin1String("1"))
            return true;
        if (text.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0 || text == QLatin1String("0"))
            return false;
        return fallback;
    }
    default:
        return fallback;
    }
}
