#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

// Comma-separated values as RFC 4180 has them, in UTF-8: fields split by
// commas, records by CRLF (a bare LF is taken too), a field in double quotes
// may hold commas, line breaks and doubled quotes. A byte-order mark at the
// start is skipped; a blank line is no record.
namespace csv {

struct Record
{
    int line = 0; // the file's line the record starts on, counting from 1
    QStringList fields;
};

// Every record of the text, in order. False on the first fault, with its
// line and the reason in plain words.
bool read(const QByteArray &data, QList<Record> &out, int &faultLine, QString &reason);

// One record as a line of the file, CRLF included; a field is quoted when it
// holds a comma, a quote, a line break, or blanks at either end.
QString line(const QStringList &fields);

} // namespace csv
