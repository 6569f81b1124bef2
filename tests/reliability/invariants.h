#pragma once

#include <QSqlDatabase>
#include <QString>
#include <QStringList>

// What must hold in the database after every change the program makes,
// whatever happened to the process that made it.
namespace invariants {

// The links between the tables, as readable lines; empty when all hold:
// a flight is scheduled exactly when a bar names it and it names that bar
// back; every bar's gate and flight exist; no two bars of one gate overlap
// on a day; a bar starts and ends on the same day. On either engine.
QStringList linkViolations(const QSqlDatabase &db);

// Sample flights and bars keep their days, moved only by the first start's
// shift; sampleBaseDay is the day the delivered file is laid out around.
QStringList shiftViolations(const QSqlDatabase &db, const QString &samplePath, int sampleBaseDay);

// Opens the plan (a file path or a server URI) on a connection of its own
// and runs the link checks, with a sample path also the shift check. A file
// is opened as it stands (which also recovers what a killed writer left in
// the journal) and gets PRAGMA integrity_check as well.
QStringList checkPlan(const QString &target, const QString &samplePath = {}, int sampleBaseDay = 0);

} // namespace invariants
