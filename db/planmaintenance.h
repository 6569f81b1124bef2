#pragma once

#include <QList>
#include <QString>
#include <QVariantList>

class Database;

// One thing a check found wrong with a plan.
struct PlanProblem
{
    enum class Kind {
        Damage,                // values: the file's own words for the damage
        OverlappingBars,       // values: the two bars, their gate, their day
        FlightWithSeveralBars, // values: the flight, how many bars it holds
        BarOfMissingFlight,    // values: the bar, the flight it names
        BarLinkedElsewhere,    // values: the bar, its flight, the bar the flight links to
        LinkToMissingBar,      // values: the flight, the bar it links to
    };

    Kind kind = Kind::Damage;
    QVariantList values; // as stored: a missing value is null
};

// Looks after a whole plan, on a file or a server: fills it with a copy of
// another plan, and checks it for breaks of the plan's own rules and, on a
// file, for damage. Each call reports false on the first failure, with the
// engine's message in lastErrorText().
class PlanMaintenance
{
public:
    explicit PlanMaintenance(Database &db)
        : m_db(db)
    {
    }

    // Copies every row of from into this plan, keys kept, in one
    // transaction, and the change log with them when withLog (a plan of
    // layout 1 has none). This plan must be laid out and hold nothing; its
    // System row is replaced by the copied one.
    bool copyFrom(Database &from, bool withLog);

    // What is wrong with the plan, damage first; empty when nothing is.
    bool check(QList<PlanProblem> &out);

    // The last failure, whichever of the two plans of a copy it came from.
    QString lastErrorText() const;

private:
    bool copyTables(Database &from, bool withLog);
    bool readRows(const QString &sql, int columns, PlanProblem::Kind kind, QList<PlanProblem> &out);

    Database &m_db;
};
