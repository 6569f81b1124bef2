/*
 * Turns CSV bytes into records and fields, and fields back into a line. Reading first decodes the
 * whole input, then walks the characters once, with flags telling whether it is at a field's start
 * or inside quotes. Both steps count lines, so a fault in either is reported with its line.
 * Writing quotes just the fields that would otherwise not read back the same.
 */
#include "planfiles/csv.h"

#include <QStringDecoder>

namespace csv {

namespace {

// The text of the file, or the first line that is not UTF-8. Lines are
// decoded one by one: a line feed byte never lies inside a UTF-8 character,
// so the fault is found on its own line.
bool decode(const QByteArray &data, QString &text, int &faultLine)
{
    QByteArrayView rest(data);
    if (rest.startsWith("\xEF\xBB\xBF"))
        rest = rest.sliced(3);
    text.reserve(rest.size());
    int line = 1;
    while (!rest.isEmpty()) {
        const qsizetype end = rest.indexOf('\n');
        const QByteArrayView part = end < 0 ? rest : rest.first(end + 1);
        // Being stateless, the decoder treats a character cut off at the end of the part as an
        // error instead of waiting for more bytes.
        QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        text += utf8(part);
        // Decoding happens while the result is appended, so the error can only be asked for
        // afterwards.
        if (utf8.hasError()) {
            faultLine = line;
            return false;
        }
        rest = rest.sliced(part.size());
        ++line;
    }
    return true;
}

bool needsQuotes(const QString &field)
{
    // front() and back() need at least one character.
    if (field.isEmpty())
        return false;
    if (field.front().isSpace() || field.back().isSpace())
        return true;
    for (const QChar c : field) {
        if (c == u',' || c == u'"' || c == u'\r' || c == u'\n')
            return true;
    }
    return false;
}

} // namespace

// On a fault, out still holds the records that came before it, so callers must go by the return
// value.
bool read(const QByteArray &data, QList<Record> &out, int &faultLine, QString &reason)
{
    out.clear();
    QString text;
    if (!decode(data, text, faultLine)) {
        reason = QStringLiteral("the line is not UTF-8 text");
        return false;
    }
    const qsizetype size = text.size();
    const QChar *chars = text.constData();
    int line = 1;
    qsizetype i = 0;
    while (i < size) {
        Record record;
        record.line = line;
        QString field;
        bool fieldStart = true; // nothing of the field read yet
        bool quoted = false;    // inside a field that began with a quote
        bool lineEnded = false; // the record ended with a line break
        while (i < size) {
            const QChar c = chars[i];
            if (quoted) {
                if (c == u'"') {
                    // A doubled quote stands for one: "a""b" in the file gives a"b.
                    if (i + 1 < size && chars[i + 1] == u'"') {
                        field += u'"';
                        i += 2;
                        continue;
                    }
                    quoted = false;
                    ++i;
                    // After the closing quote only a comma or the record's end.
                    if (i < size && chars[i] != u',' && chars[i] != u'\r' && chars[i] != u'\n') {
                        faultLine = line;
                        reason = QStringLiteral("a quoted field goes on after its closing quote");
                        return false;
                    }
                    continue;
                }
                // Only line feeds are counted, so a CRLF inside quotes adds one line.
                if (c == u'\n')
                    ++line;
                field += c;
                ++i;
                continue;
            }
            if (c == u'"' && fieldStart) {
                quoted = true;
                fieldStart = false;
                ++i;
                continue;
            }
            fieldStart = false;
            if (c == u',') {
                record.fields.append(field);
                field.clear();
                fieldStart = true;
                ++i;
                continue;
            }
            // A carriage return ends the record only together with a line feed; elsewhere in an
            // unquoted field it is kept as text.
            if (c == u'\n' || (c == u'\r' && i + 1 < size && chars[i + 1] == u'\n')) {
                i += c == u'\n' ? 1 : 2;
                lineEnded = true;
                break;
            }
            if (c == u'"') {
                faultLine = line;
                reason = QStringLiteral("a quote stands inside a field that is not quoted");
                return false;
            }
            field += c;
            ++i;
        }
        if (quoted) {
            // The open quote has swallowed the rest of the file, so the line where the record
            // began is more use than the current one.
            faultLine = record.line;
            reason = QStringLiteral("a quoted field is not closed");
            return false;
        }
        // No comma follows the last field, so it is added here, even when empty: "a,b," has three
        // fields.
        record.fields.append(field);
        // Counted before blank lines are skipped, so that later records keep their true line
        // numbers.
        if (lineEnded)
            ++line;
        // A blank line holds no record.
        if (record.fields.size() == 1 && record.fields.first().isEmpty())
            continue;
        out.append(std::move(record));
    }
    return true;
}

QString line(const QStringList &fields)
{
    QString out;
    for (qsizetype i = 0; i < fields.size(); ++i) {
        if (i > 0)
            out += u',';
        const QString &field = fields.at(i);
        if (needsQuotes(field)) {
            out += u'"';
            out += QString(field).replace(QStringLiteral("\""), QStringLiteral("\"\""));
            out += u'"';
        } else {
            out += field;
        }
    }
    out += QStringLiteral("\r\n");
    return out;
}

} // namespace csv
