#pragma once

// The allocation benchmark's days with gate rules: the shared days as their
// two CSV files, seeded random days with rules, and each day written as an
// integer programme for an exact solver.

#include "allocation/gateallocator.h"

#include <QHash>
#include <QString>
#include <QStringList>

namespace ruledays {

// One record of a CSV file (RFC 4180: quoted fields may hold commas, quotes
// doubled and line breaks), by column name.
struct CsvRecord
{
    QHash<QString, QString> fields;
    QString value(const QString &column) const { return fields.value(column); }
};

// The records of the file after its header row; false with the reason in
// error when it cannot be read.
bool readCsv(const QString &path, QList<CsvRecord> &out, QString &error);

// A day of the shared workloads with rules: the gates file gives the rows
// (a heading before each terminal's gates) with their rules, the flights
// file the stored bars (flights with a terminal and gate) and the flights
// waiting (the others) with their traits.
bool readRuleDay(const QString &gatesPath, const QString &flightsPath, int day,
                 AllocationInput &out, QString &error);

// Rules drawn for every gate and traits for every flight, in the shares the
// shared days were made with: most gates take up to code C, about a third
// larger aircraft (some only those), a fifth one traffic kind; buffers of 0
// to 15 minutes; seven in ten flights are of code C.
void addRandomRules(AllocationInput &input, quint32 seed);

// A day like a real airport's, every visit still waiting for a gate: `gates`
// gates with no bars, and `visits` visits whose arrivals come in five banks
// (07:00, 09:00, 12:00, 17:00 and 19:00, each within an hour either side),
// most staying 35 to 145 minutes, a fifth three to ten hours and a tenth
// from early morning until the evening; rules and traits as addRandomRules
// draws them.
AllocationInput bankedDay(quint32 seed, int gates, int visits, int day);

// The most flights any plan can place, as an integer programme in the LP
// format that CBC and GLPK read: a 0/1 variable for each flight and each gate
// whose rules take it and whose stored bars leave its stay free (with the
// gate's gap), alike gates taken together; each flight on one gate at most;
// on each gate, at every arrival, at most one of the flights whose stay (gap
// included) holds it, or as many as there are alike gates. Built from the
// gates and bars directly, not from the allocator's windows.
QByteArray integerProgramme(const AllocationInput &input);

} // namespace ruledays
