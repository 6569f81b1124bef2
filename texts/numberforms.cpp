#include "texts/numberforms.h"

namespace numberforms {

QString plain(qint64 value)
{
    return QString::number(value);
}

char *writePlain(char *out, int value)
{
    // Unsigned, so the most negative value has a magnitude too.
    unsigned magnitude = value < 0 ? 0u - unsigned(value) : unsigned(value);
    if (value < 0)
        *out++ = '-';
    char digits[10];
    int count = 0;
    do {
        digits[count++] = char('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude > 0);
    while (count > 0)
        *out++ = digits[--count];
    return out;
}

QString signPadded(qint64 value)
{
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
