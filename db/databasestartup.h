#pragma once

#include <QString>
#include <QStringList>

class Clock;
class Database;

// Opens the database file below the program's folder at start-up (or the
// server plan given instead), brings an older plan to this version and, on
// the first start of a freshly delivered plan, moves its sample flights and
// bars so that they lie around today. It shows nothing itself: the caller
// shows errors(), each titled errorTitle(), in their order.
class DatabaseStartup
{
public:
    // serverUri, when given, names a plan on a server to open in place of
    // the file.
    DatabaseStartup(Database &db, const Clock &clock, QString appFolder,
                    QString serverUri = QString());

    // True when the database is open and ready. Any failing step makes it
    // false and adds its message to errors(), one per failing step.
    bool Connect2Database();

    // The messages of the failing steps of the last Connect2Database.
    const QStringList &errors() const { return m_errors; }
    // What the caller says last when the start failed, before the program
    // ends; empty when errors() say all already (a login the server plan
    // does not let in).
    const QString &closingMessage() const { return m_closingMessage; }

    // The full path of the database file, or the server plan's address.
    const QString &DatabasePath() const { return m_databasePath; }
    // First day of the program's 14-day lists: the day of the first start.
    int FirstListDay() const { return m_firstListDay; }

    static QString errorTitle();

private:
    void reportError(int number, const QString &description);
    bool connectToServer();
    bool accessRefused(bool opened) const;
    QString login(bool opened) const;
    bool startPlan();
    bool checkFirstListDay();
    bool shiftSampleDates(int today);

    Database &m_db;
    const Clock &m_clock;
    QString m_appFolder;
    QString m_serverUri;
    QStringList m_errors;
    QString m_closingMessage;
    QString m_databasePath;
    int m_firstListDay = 0;
};
