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

// Built in one buffer: a day's load writes a key for each of its bars.
QString signPadded(qint64 value)
{
    char buffer[24];
    char *out = buffer + sizeof buffer;
    // Unsigned, so the most negative value has a magnitude too.
    quint64 magnitude = value < 0 ? 0u - quint64(value) : quint64(value);
    do {
        *--out = char('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude > 0);
    *--out = value < 0 ? '-' : ' ';
    return QString::fromLatin1(out, buffer + sizeof buffer - out);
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
