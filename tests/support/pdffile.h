#pragma once

#include <QFile>
#include <QList>
#include <QRegularExpression>
#include <QSizeF>
#include <QString>

// Reading back the PDF files that tests print into.
namespace pdffile {

// The size of each page in points, in the file's order; empty when the file
// cannot be read.
inline QList<QSizeF> pageSizes(const QString &file)
{
    QFile pdf(file);
    if (!pdf.open(QIODevice::ReadOnly))
        return {};
    const QString text = QString::fromLatin1(pdf.readAll());
    static const QRegularExpression object(QStringLiteral("\\d+ 0 obj(.*?)endobj"),
                                           QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression page(QStringLiteral("/Type\\s*/Page(?!s)"));
    static const QRegularExpression box(
        QStringLiteral("/MediaBox\\s*\\[\\s*([-\\d.]+)\\s+([-\\d.]+)\\s+([-\\d.]+)\\s+([-\\d.]+)"));
    QList<QSizeF> sizes;
    for (auto it = object.globalMatch(text); it.hasNext();) {
        const QString body = it.next().captured(1);
        if (!page.match(body).hasMatch())
            continue;
        const QRegularExpressionMatch m = box.match(body);
        sizes.append(m.hasMatch() ? QSizeF(m.captured(3).toDouble() - m.captured(1).toDouble(),
                                           m.captured(4).toDouble() - m.captured(2).toDouble())
                                  : QSizeF());
    }
    return sizes;
}

} // namespace pdffile
