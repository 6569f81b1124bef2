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
        OverlappingBars,       // values: the two bars, their gate's name, their day
        FlightWithSeveralBars, // values: the flight, how many bars it holds
        BarOfMissingFlight,    // values: the bar, the flight it names
        BarLinkedElsewhere,    // values: the bar, its flight, the bar the flight links to
        LinkToMissingBar,      // values: the flight, the bar it links to, the flight's text
        FlightWithoutLink,     // values: the flight, its text
        BarWithoutGate,        // values: the bar, its flight's text, the gate it names
        BarWithoutDays,        // values: the bar, its flight's text
        BarOverDays,           // values: the bar, its flight's text, its start and end day
        BarWithoutTimes,       // values: the bar, its flight's text
        BarNotForward,         // values: the bar, its flight's text, gate's name, start, end, day
        BarOutsideDay,         // values: the bar, its flight's text, gate's name, start, end, day
        // values: the bar, its flight's text, its gate, the gate's name, the day, the gate's
        // smallest and largest size, arrival and departure kinds, the flight's aircraft type,
        // size (as the rules count it), arrival and departure kind
        BarBreaksGateRule,
        // values: the bar, its flight's text, its gate, the gate's name, the day, the minutes
        // since the gate's bar before it left, the gate's buffer, that bar
        BarBreaksBuffer,
    };

    Kind kind = Kind::Damage;
    QVariantList values; // as stored: a missing value is null
};

// The two groups of logins a server plan lets in besides its owner.
enum class PlanRole { Planner, Viewer };

// Looks after a whole plan, on a file or a server: fills it with a copy of
// another plan, checks it for breaks of the plan's own rules and, on a file,
// for damage, and (on a server) lets logins in as planners or viewers. Each
// call reports false on the first failure, with the engine's message in
// lastErrorText().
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
    // System row is replaced by the copied one. The copy writes no entries
    // of its own to the log. A text this plan cannot store is refused with
    // its row named before anything is written.
    bool copyFrom(Database &from, bool withLog);

    // What is wrong with the plan, damage first; empty when nothing is.
    bool check(QList<PlanProblem> &out);

    // The name of the plan's group for role, on a server.
    bool groupName(PlanRole role, QString &out);
    // Puts the server login into the group for role and out of the other,
    // in one transaction. False, with a plain message, when the plan has no
    // logins (a file) or the login does not exist or cannot log in.
    bool grant(const QString &login, PlanRole role);
    // Takes the server login out of both groups.
    bool revoke(const QString &login);

    // The last failure, whichever of the two plans of a copy it came from.
    QString lastErrorText() const;
    // Whether the last failure was a lost connection to a server, of either
    // plan of a copy.
    bool connectionLost() const { return m_lost; }

private:
    bool copyTables(Database &from, bool withLog);
    bool readRows(const QString &sql, int columns, PlanProblem::Kind kind, QList<PlanProblem> &out);
    bool knownLogin(const QString &login);
    bool changeGroups(const QString &login, const QList<PlanRole> &join,
                      const QList<PlanRole> &leave);
    bool fail(const QString &message);

    Database &m_db;
    bool m_lost = false;
};
