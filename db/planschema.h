#pragma once

#include <QString>

class Database;

// What a plan holds besides its four tables, and how a plan is set up.
//
// A plan of this version also keeps the change log and guards its rules
// itself, whoever writes: no two bars of one gate on one day overlap
// (touching is allowed), a flight holds at most one bar, and every bar lies
// within one day on a gate and for a flight that exist (see
// sql/file-version-4.sql). A file also keeps a version number per day, so
// that a program can tell whether another program's commit touched the day
// it shows. A server plan writes its change log itself and lets in only its
// owner and the logins of its two groups, planners and viewers
// (sql/server-roles.sql).
namespace planschema {

// The plan layout this program reads and writes.
constexpr int kVersion = 5;

// Brings an opened plan to this version in one transaction, when it is
// older; existing rows are kept as they are, even ones that already break
// the rules. Refuses a plan made by a newer version of the program, and an
// older server plan to anyone but its owner, whom the message names the
// command for.
bool upgrade(Database &db);

// The plan's version: 1 for a file made before the change log, 2 for one
// made before the day's bars were read from an index alone, 3 for one made
// before the plan kept its rows whole and (on a server) its logins apart, 0
// for a server database without a plan.
bool version(Database &db, int &out);

// Whether the login may write the plan's rows: always on a file; on a
// server, a planner or the owner may, a viewer may not.
bool mayChange(Database &db, bool &out);

// Makes the server plan's two groups when they are missing and gives them
// (again) their rights, in one transaction; nothing to do on a file. The
// owner's: a copy onto a plan set up earlier repairs them so.
bool setUpAccess(Database &db);

// Creates the whole layout, empty, on an opened server database or a new
// file (Database::openNewFile), in one transaction.
bool create(Database &db);

// The guards a file's first start lifts while it moves every date, since
// the rows pass each other on the way.
bool dropFileGuards(Database &db);
bool createFileGuards(Database &db);

// Whether the plan holds no gates, flights or bars.
bool isEmpty(Database &db, bool &empty);

} // namespace planschema
