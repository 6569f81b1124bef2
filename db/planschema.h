#pragma once

#include <QString>

class Database;

// What a plan holds besides its four tables, and how a plan is set up.
//
// A plan of this version also keeps the change log and guards its core rule
// itself: no two bars of one gate on one day overlap (touching is allowed)
// and a flight holds at most one bar, whoever writes. A file also keeps a
// version number per day, so that a program can tell whether another
// program's commit touched the day it shows.
namespace planschema {

// The plan layout this program reads and writes.
constexpr int kVersion = 3;

// Brings an opened plan to this version in one transaction, when it is
// older; a file's existing bars are kept as they are, even ones that already
// break the rule. Refuses a plan made by a newer version of the program.
bool upgrade(Database &db);

// The plan's version: 1 for a file made before the change log, 2 for one
// made before the day's bars were read from an index alone, 0 for a server
// database without a plan.
bool version(Database &db, int &out);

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
