#pragma once

#include <QString>

class Database;

// Why the plan refused a bar on a gate whose rules do not take its flight,
// read from the gate and the flight as they are stored now: the guard only
// says that a rule was broken, a planner needs to hear which.
namespace rulerefusal {

// The refusal in plain words ("Gate B12 takes aircraft up to code C; KL 1234
// is a B77W, code E."); a general sentence when the gate or the flight is
// gone or takes the flight by now. False when the database failed.
bool explain(Database &db, int gateId, int flightId, QString &out);

} // namespace rulerefusal
