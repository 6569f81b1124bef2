#pragma once

#include "serverplan.h"
#include "testfolder.h"

#include <QString>
#include <QStringList>
#include <memory>

// The reliability tests run on both engines: on the plan file in a program
// folder, and on a plan on the test server. Each test class adds the engines
// as global data (addEngineRows() in initTestCase_data()) and skips the
// server row in init() when no server was started (skipWithoutServer()).
// VELDOR_ENGINE=file or =server runs one engine alone, for soak runs.
namespace engines {

void addEngineRows();
// True in a server row; QSKIPs there when there is no server.
bool serverRow();
// The count for this row: the file's, or the smaller one for the server.
long long count();

// What the program says when a write meets another program's lock.
QString lockedText(bool server);

// Copies a whole plan with veldor-admin copy; false (and a warning) when it
// could not.
bool copy(const QString &from, const QString &to);

// veldor-admin with the given arguments; its exit code, -1 when it did not end.
int admin(const QStringList &args, QString *output = nullptr);

} // namespace engines

// The delivered sample, before its first start, on the row's engine: in the
// program folder, and for the server copied onto a database of its own.
class TestPlan
{
public:
    explicit TestPlan(bool server);
    // Installs the sample; false when it could not be.
    bool install();
    bool isServer() const { return m_server != nullptr; }
    // The program folder (for the server, where the program keeps its files).
    QString folder() const { return m_folder.path(); }
    TestFolder &testFolder() { return m_folder; }
    // The file path or the server URI, as Database::open takes it.
    QString target() const;
    // The URI the program starts on, or empty for the file.
    QString serverUri() const;
    // One value read through a connection of its own.
    QVariant scalar(const QString &sql) const;

private:
    TestFolder m_folder;
    std::unique_ptr<ServerPlan> m_server;
};
