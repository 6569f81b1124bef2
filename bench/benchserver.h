#pragma once

// A fresh plan database on a server for each run of a benchmark, made and
// dropped as an administrator would.

#include <QString>

class Database;

namespace bench {

// Drops and makes the database `name` on the server
// (postgresql://user@host:port), opens db on it and sets up an empty plan
// there; false, with the reason printed, when any of it fails.
bool openFreshServerPlan(const QString &server, const QString &name, Database &db);
// Drops the database and the roles the plan made.
void dropServerPlan(const QString &server, const QString &name);

} // namespace bench
