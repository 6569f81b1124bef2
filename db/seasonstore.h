#pragma once

#include "db/changelog.h"
#include "ssim/gatevisits.h"

#include <QIODevice>
#include <QString>
#include <QStringList>
#include <functional>

class Database;

// What a season import did, or in a dry run would do, to the plan.
struct SeasonReport
{
    SeasonSummary season; // what the file gave

    int added = 0;     // visits new to the plan, waiting for a gate
    int updated = 0;   // waiting flights whose times or aircraft the file changed
    int unchanged = 0; // flights as the file has them already
    // Flights on a gate whose times or aircraft the file changed: left where
    // they are, for the planner to look at.
    int placedChanged = 0;
    QStringList placedChangedList;
    // Flights an earlier import brought into the plan on the season's days
    // that the file does not hold: listed, never deleted.
    int notInFile = 0;
    QStringList notInFileList;
    // Aircraft types of the file the plan's type table does not know: their
    // flights have no size.
    QStringList unknownTypes;

    // Each list keeps this many lines; the counts go on.
    static constexpr int kListLimit = 50;
};

// A season file brought into the plan as flights waiting for a gate, all in
// one transaction: a refused file writes nothing.
//
// A flight is known by its text and gate-in day, alike ones by their order
// in the day (by gate-in time), so the same file imported again changes
// nothing. Where a changed file gives a waiting flight other times or
// another aircraft, the flight takes them; one on a gate stays as it is and
// is listed. Flights an earlier import brought in on the season's days that
// the file no longer holds are listed and kept; a planner's own are left
// alone. Every flight written gets its entry in the change log, marked as an
// import.
//
// The plan is read and written a day at a time as the visits come, so
// memory holds one day of the plan and never grows with the file.
class SeasonStore
{
public:
    enum class Result {
        Done,
        BadFile, // see fault(); nothing written
        Stopped, // the progress callback said stop; nothing written
        Failed   // the database failed; see lastErrorText()
    };
    // Told the bytes read of the bytes all passes over the file read; false
    // stops the import.
    using Progress = std::function<bool(qint64 done, qint64 total)>;

    explicit SeasonStore(Database &db);

    // dryRun: the report of what an import would do, and nothing written.
    Result import(QIODevice &file, const VisitOptions &options, bool dryRun, SeasonReport &report,
                  const Progress &progress = {});
    const SsimFault &fault() const { return m_fault; }
    QString lastErrorText() const;

private:
    class Import;

    Database &m_db;
    ChangeLog m_log;
    SsimFault m_fault;
};

namespace season {

// The report in plain lines, for the command's output and the program's
// summary: the visits by kind, what was left out, what the plan took, then
// the lists, each of at most listLines lines.
QStringList reportLines(const SeasonReport &report, bool dryRun,
                        int listLines = SeasonReport::kListLimit);

} // namespace season
