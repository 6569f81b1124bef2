#pragma once

#include <QObject>

class Database;
class MessageBoxes;
class PlanSession;
class QWidget;

// File > Import... and File > Export...: a gate list and a day's flights in
// and out as CSV files; File > Import Schedule...: an airline season file in. The file dialogs are
// Qt's own, not the desktop's, so that they look alike everywhere and tests can answer them.
class PlanFileMenu : public QObject
{
    Q_OBJECT

public:
    PlanFileMenu(QWidget &window, Database &db, PlanSession &session, MessageBoxes &messages);

    // Asks for one or two files (a gate file, a flight file, told apart by
    // their headers), imports them in one transaction with a progress bar
    // on long files, shows the day afresh and says what was written.
    void importFiles();
    // Asks for a folder and writes gates.csv and the shown day's flights,
    // flights-YYYY-MM-DD.csv, there; a file there already is replaced only
    // when the user says so.
    void exportDay();
    // Asks for an airline season file, then the station and the period,
    // imports its gate visits as flights waiting for a gate in one
    // transaction with a progress bar, shows the day afresh and gives the
    // import's summary.
    void importSchedule();

    static QString importTitle() { return QStringLiteral("Import"); }
    static QString scheduleTitle() { return QStringLiteral("Import Schedule"); }
    static QString exportTitle() { return QStringLiteral("Export"); }

private:
    QWidget &m_window;
    Database &m_db;
    PlanSession &m_session;
    MessageBoxes &m_messages;
};
