/*
 * Turns whole numbers into text, and key text back into an int.
 */
#include "db/numberforms.h"

namespace numberforms {

QString plain(qint64 value)
{
    return QString::number(value);
}

QString signPadded(qint64 value)
{
    // A space takes the minus sign's place: 5 becomes " 5".
    return value < 0 ? QString::number(value) : QLatin1Char(' ') + QString::number(value);
}

std::optional<int> parseKey(const QString &key)
{
    bool ok = false;
    const int value = key.trimmed().toInt(&ok);
    if (!ok)
        return std::nullopt;
    return value;
}

} // namespace numberforms
