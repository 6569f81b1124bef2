#pragma once

#include <QString>

class Clock;
class Database;
class MessageBoxes;
class QWidget;

// Opens the database file below the program's folder at start-up and, on
// the first start of a freshly delivered file, moves its sample flights and
// bars so that they lie around today.
class DatabaseStartup
{
public:
    DatabaseStartup(Database &db, MessageBoxes &messages, const Clock &clock, QString appFolder,
                    QWidget *messageParent = nullptr);

    // True when the database is open and ready; otherwise the reasons have
    // been shown, one message per failing step.
    bool Connect2Database();

    // The full path of the database file.
    const QString &DatabasePath() const { return m_databasePath; }
    // First day of the program's 14-day lists: the day of the first start.
    int FirstListDay() const { return m_firstListDay; }

    static QString errorTitle();

private:
    void reportError(int number, const QString &description);
    bool shiftSampleDates(int today);

    Database &m_db;
    MessageBoxes &m_messages;
    const Clock &m_clock;
    QString m_appFolder;
    QWidget *m_messageParent;
    QString m_databasePath;
    int m_firstListDay = 0;
};
