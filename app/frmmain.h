#pragma once

#include <QMainWindow>
#include <QMap>
#include <memory>

class AllocationAhead;
class BarSetup;
class Clock;
class Database;
class DaySelector;
class DayStatus;
class DocumentOpener;
class FlightList;
class HelpPages;
class MessageBoxes;
class Orvalis;
class PlanFileMenu;
class PlanSession;
class PlanStatus;
class PlanWatcher;
class QAction;
class QActionGroup;
class QComboBox;
class QLabel;
class QListWidget;
class QTimer;
class ScheduleCommands;
class ScheduleEditor;
class ScheduleLoader;
class UndoCommands;

// The main window: the logo and title, the date list, the list of
// unscheduled flights and the schedule. It owns the widgets and wires the
// subsystems' handlers to their events; the work itself is theirs.
class frmMain : public QMainWindow
{
    Q_OBJECT

public:
    frmMain(Database &db, MessageBoxes &messages, DocumentOpener &opener, const Clock &clock,
            QString appFolder, QWidget *parent = nullptr);
    ~frmMain() override;

    Orvalis &Orvalis1() const { return *m_orvalis; }
    QListWidget &listFlights() const { return *m_listFlights; }
    QComboBox &cbScheduleDate() const { return *m_cbScheduleDate; }
    QAction *menuItem(const QString &name) const { return m_menuItems.value(name); }
    FlightList &flights() const { return *m_flightList; }
    DaySelector &daySelector() const { return *m_daySelector; }

    int FirstListDay() const { return m_firstListDay; }
    // The first listed day, as Add a Flight builds its own list from it.
    int FirstScheduleDate() const { return m_firstListDay; }
    int FlightBarDef() const;
    bool startedUp() const { return m_startedUp; }

    // The day both views show (a day number); set by a day change.
    int shownDay() const;
    // Shows a day: the list first, then the schedule.
    void showDay(int day);
    // Loads the shown day again from the database.
    void reloadDay();
    // The plan as this window sees it; every change goes through it.
    PlanSession &session() const { return *m_session; }
    // Opens this plan on a server instead of the file; set before the window
    // is shown.
    void setServerUri(const QString &uri) { m_serverUri = uri; }
    // Tells when another program changed the shown day; null before start-up.
    PlanWatcher *planWatcher() const;
    // True while a change made elsewhere waits for the user to finish.
    bool refreshPending() const { return m_refreshPending; }
    void LoadList();
    void LoadSchedule();
    // Chooses a day of the day list and shows it; a day the list does not
    // hold is not shown.
    void showListedDay(int day);

    // The shown day's allocation, planned before Edit > Allocate asks.
    AllocationAhead &allocationAhead() const { return *m_allocationAhead; }
    // Which plan is open, in the status bar.
    PlanStatus &planStatus() const { return *m_planStatus; }
    // The shown day's figures, under the schedule.
    DayStatus &dayStatus() const { return *m_dayStatus; }

Q_SIGNALS:
    // The program must end now; nothing is left to save.
    void endProgram(int exitCode);

private:
    void buildControls();
    void buildDateList(QWidget *client);
    void buildLogoAndTitle(QWidget *client);
    // The window's designed size, in the middle of the screen.
    void placeWindow();
    void buildMenus();
    void buildViewMenu();
    void buildStatusBar();
    void applyScheduleDesign();
    // The shown day's allocation planned a moment after the day is shown.
    void buildAllocationAhead();
    // Edit > Allocate is offered while the list holds a flight.
    void followListWithAllocate();
    QAction *addItem(QMenu *menu, const QString &name, const QString &caption,
                     const QKeySequence &shortcut, void (frmMain::*handler)());

    void Orvalis1_Ready();
    void mnuFlights_Click();
    void mnuPrintSchedule_Click();
    void mnuSaveJPG_Click();
    void mnuClose_Click();
    void mnuImport_Click();
    void mnuImportSchedule_Click();
    void mnuExport_Click();
    void mnuScheduleEdit_Click();
    void mnuScheduleErase_Click();
    void mnuDeleteFlight_Click();
    void mnuUndo_Click();
    void mnuRedo_Click();
    void mnuAllocate_Click();
    void mnuGates_Click();
    void mnuZoomIn_Click();
    void mnuZoomOut_Click();
    void mnuActualSize_Click();
    void mnuGoToNow_Click();
    // Plans the shown day's allocation on a worker thread, unless the plan
    // made last is of the day as it is stored now or nothing waits for a
    // gate. Reads the day here.
    void planAllocationAhead();
    // Undo and Redo name what they would do, and wait while a drawn bar
    // waits for its flight.
    void updateUndoItems();
    void mnuDBOrvalis_Click();
    void mnuPropertyPages_Click();
    void mnuAbout_Click();

    void startWatching();
    // Edit commands, drawing and dragging only while the plan may be
    // changed: not for a viewer's login, nor while the server is away.
    void followEditable();
    // The session shows a day the user chose, or shows the day afresh after
    // the user's own change (no note on an empty list then).
    void dayShown(int day, bool chosen);
    // The session read the shown day again after another program's change.
    void dayRefreshed();
    // Shows another program's change to the shown day once the user is not
    // in the middle of something; keeps the view's place and the selection.
    void refreshWhenIdle();
    bool userBusy() const;

    Database &m_db;
    MessageBoxes &m_messages;
    const Clock &m_clock;
    QString m_appFolder;
    std::unique_ptr<PlanSession> m_session;

    QLabel *m_logo = nullptr;
    QLabel *m_title = nullptr;
    QComboBox *m_cbScheduleDate = nullptr;
    QListWidget *m_listFlights = nullptr;
    Orvalis *m_orvalis = nullptr;
    QMap<QString, QAction *> m_menuItems;
    QActionGroup *m_editActions = nullptr; // what changes the plan

    std::unique_ptr<BarSetup> m_barSetup;
    std::unique_ptr<ScheduleLoader> m_scheduleLoader;
    std::unique_ptr<FlightList> m_flightList;
    std::unique_ptr<DaySelector> m_daySelector;
    std::unique_ptr<ScheduleCommands> m_commands;
    std::unique_ptr<HelpPages> m_helpPages;
    PlanFileMenu *m_planFiles = nullptr; // a child of this window
    std::unique_ptr<ScheduleEditor> m_editor;
    QString m_serverUri;
    bool m_refreshPending = false;
    QTimer *m_refreshRetry = nullptr;
    std::unique_ptr<UndoCommands> m_undoCommands;
    std::unique_ptr<AllocationAhead> m_allocationAhead;
    PlanStatus *m_planStatus = nullptr; // owned by the status bar
    DayStatus *m_dayStatus = nullptr;   // owned by the status bar
    // A day shown is planned a moment later, never within its switch.
    QTimer *m_planAheadSoon = nullptr;

    int m_firstListDay = 0;
    bool m_startedUp = false;
};
