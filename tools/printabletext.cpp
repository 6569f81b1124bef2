/*
 * Builds the result in one pass, judging each UTF-16 unit by itself: fixed short forms first, then
 * hex by Unicode category, the rest copied unchanged.
 */
#include "printabletext.h"

namespace printabletext {

QString escaped(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        const char16_t code = c.unicode();
        switch (code) {
        // Undoubled, a stored backslash and n would look like an escaped line break.
        case u'\\':
            out += QStringLiteral("\\\\");
            continue;
        case u'\n':
            out += QStringLiteral("\\n");
            continue;
        case u'\t':
            out += QStringLiteral("\\t");
            continue;
        case u'\r':
            out += QStringLiteral("\\r");
            continue;
        default:
            break;
        }
        // Format characters include the marks that turn text right to left,
        // which would reorder the rest of the line.
        const QChar::Category category = c.category();
        if (category == QChar::Other_Control || category == QChar::Other_Format ||
            category == QChar::Separator_Line || category == QChar::Separator_Paragraph) {
            out += code <= 0xff ? QStringLiteral("\\x%1").arg(int(code), 2, 16, QLatin1Char('0'))
                                : QStringLiteral("\\u%1").arg(int(code), 4, 16, QLatin1Char('0'));
            continue;
        }
        // Surrogate halves have their own category, so a pair is copied here whole, half by half.
        out += c;
    }
    return out;
}

} // namespace printabletext
