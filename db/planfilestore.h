#pragma once

#include "db/changelog.h"
#include "planfiles/planfiles.h"

#include <QList>
#include <QString>
#include <functional>

class Database;

// Where an import was refused: the file and the line, with the reason.
struct ImportFault
{
    enum class File { Gates, Flights };
    File file = File::Flights;
    LineFault fault;
};

// Plans in and out as files: every statement of an import and an export,
// on a file and on a server alike.
//
// An import is one transaction: the gates first, then the flights, each
// line checked against the plan as the lines before it left it. A gate is
// known by terminal and name, letters folded; a known gate takes the line's
// rules. A flight is known by its text, day and arrival time, so a file
// imported twice changes nothing the second time. A flight with a gate is
// placed there, a bar from its arrival to its departure (or the line's bar
// times); a known flight on another gate or at other times is moved there,
// and one the line gives no gate keeps its bar. A line naming an unknown
// gate, a gate whose size or kind rules do not take the flight, or a bar
// overlapping another of its gate refuses the whole import; nothing is
// written then. The change log gets an entry for each row written, marked
// as an import.
class PlanFileStore
{
public:
    enum class Result {
        Done,
        BadLine, // see fault()
        Stopped, // the progress callback said stop; nothing written
        Failed   // the database failed; see lastErrorText()
    };
    // Told how many lines are done out of how many; false stops the import.
    using Progress = std::function<bool(qsizetype done, qsizetype total)>;

    explicit PlanFileStore(Database &db);

    Result import(const QList<GateLine> &gates, const QList<FlightLine> &flights,
                  ImportCounts &counts, const Progress &progress = {});
    const ImportFault &fault() const { return m_fault; }
    QString lastErrorText() const;

    // Every gate, in the schedule's order, as a gate file lists it.
    bool gates(QList<GateLine> &out);
    // The flights arriving on the day, by arrival time, each with the gate
    // and bar times of its bar where it has one. leftOut counts the flights
    // a file cannot hold: without a text, or without arrival or departure.
    bool flightsOfDay(int day, QList<FlightLine> &out, int &leftOut);

private:
    class Import;

    Database &m_db;
    ChangeLog m_log;
    ImportFault m_fault;
};
