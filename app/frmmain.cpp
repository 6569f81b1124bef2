/*
 * Builds the main window with its flight list, date list, schedule and menus, and carries events
 * between them and the plan session. A day picked in the date list goes to the session; only when
 * the session answers that the day is shown are the list and the schedule loaded. Database work
 * waits until the schedule control reports that it is ready. Changes made elsewhere are held back
 * while the user is in the middle of something, then read in one go. After each load a short timer
 * starts planning the day's allocation ahead, so that the dialog can be handed that work. Most
 * menu handlers only pass the command on to a helper object.
 */
#include "app/frmmain.h"

#include "app/dayselector.h"
#include "app/daystatus.h"
#include "app/helppages.h"
#include "app/planfilemenu.h"
#include "app/planstatus.h"
#include "app/schedulecommands.h"
#include "db/allocationday.h"
#include "db/databasestartup.h"
#include "db/planwatcher.h"
#include "desktop/fonts.h"
#include "desktop/messageboxes.h"
#include "desktop/twips.h"
#include "flights/addflight.h"
#include "flights/flightlist.h"
#include "gates/editgates.h"
#include "orvalis/orvalis.h"
#include "platform/clock.h"
#include "resources/pictures.h"
#include "schedule_edit/allocationahead.h"
#include "schedule_edit/allocationdialog.h"
#include "schedule_edit/scheduleeditor.h"
#include "schedule_edit/undocommands.h"
#include "schedule_view/barsetup.h"
#include "schedule_view/scheduleloader.h"
#include "session/plansession.h"
#include "texts/daynumbers.h"

#include <QActionGroup>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QMenuBar>
#include <QScreen>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QStatusBar>
#include <QTimer>

namespace {

// The window's design, in twips.
constexpr int kDesignWidth = 12000;
constexpr int kDesignHeight = 9090;
// The design's edges meet: the flight list is 3810 wide, so the schedule starts where it ends. The
// list starts at 1545 and is 7230 high, which ends it at 8775, the height of the schedule. Change
// one of these numbers and its partners in buildControls have to follow.
constexpr int kScheduleLeft = 3810;
constexpr int kListTop = 1545;
// How soon a change made elsewhere is looked at again while the user is busy.
constexpr int kRefreshRetryMs = 200;
// How long after a day is shown its allocation is planned ahead: a planner
// paging through the days reads none of those passed by.
constexpr int kPlanAheadDelayMs = 300;

// Blue is the high byte here: 0x80 of blue with no green and no red. Read as the usual RGB order
// it would be a dark red, so it goes through Orvalis::colorOf before it reaches a palette.
constexpr quint32 kDarkBlue = 0x00800000; // 0x00BBGGRR

} // namespace

// The order of the steps matters. The status bar's figures take the schedule and the flight list
// by reference, so buildControls comes first. FlightList and followListWithAllocate look up menu
// items by name, so buildMenus has to run before them. The editor takes the flight list and the
// bar setup, and updateUndoItems needs both undo items to exist.
frmMain::frmMain(Database &db, MessageBoxes &messages, DocumentOpener &opener, const Clock &clock,
                 QString appFolder, QWidget *parent)
    : QMainWindow(parent)
    , m_db(db)
    , m_messages(messages)
    , m_clock(clock)
    , m_appFolder(std::move(appFolder))
    , m_session(std::make_unique<PlanSession>(db))
{
    setObjectName(QStringLiteral("frmMain"));
    setWindowTitle(QStringLiteral("Norrhaven Gate Management Software"));
    setWindowIcon(QIcon(pictures::appIcon()));
    buildControls();
    buildStatusBar();
    applyScheduleDesign();

    m_barSetup = std::make_unique<BarSetup>(*m_orvalis);
    m_scheduleLoader = std::make_unique<ScheduleLoader>(*m_orvalis, m_session->store(), *m_barSetup,
                                                        m_messages, this);
    m_commands = std::make_unique<ScheduleCommands>(*m_orvalis, m_messages, m_appFolder, this);
    m_helpPages = std::make_unique<HelpPages>(opener, m_messages);
    m_planFiles = new PlanFileMenu(*this, db, *m_session, m_messages);
    buildAllocationAhead();
    buildMenus();
    m_flightList = std::make_unique<FlightList>(
        *m_listFlights, *m_menuItems.value(QStringLiteral("mnuDeleteFlight")), *m_session,
        m_messages, this);
    followListWithAllocate();
    m_daySelector = std::make_unique<DaySelector>(*m_cbScheduleDate);
    connect(m_daySelector.get(), &DaySelector::dayChosen, this, &frmMain::showDay);
    m_editor = std::make_unique<ScheduleEditor>(*m_orvalis, *m_flightList, *m_session, *m_barSetup,
                                                m_messages, this);
    m_undoCommands = std::make_unique<UndoCommands>(*m_orvalis, *m_session, *m_barSetup,
                                                    *m_flightList, m_messages, this);
    // DayStatus connected to this signal earlier, in buildStatusBar, but it only starts a
    // zero-length timer there. Its figures are therefore counted after the list and the schedule
    // have been loaded here.
    connect(m_session.get(), &PlanSession::dayShown, this,
            [this](int day, PlanSession::Showing why) {
                dayShown(day, why == PlanSession::Showing::Chosen);
            });
    connect(m_session.get(), &PlanSession::stepsChanged, this, &frmMain::updateUndoItems);
    connect(m_editor.get(), &ScheduleEditor::pickingFlightChanged, this, &frmMain::updateUndoItems);
    updateUndoItems();

    // Nothing touches the database before this signal: connecting, filling the date list and
    // showing the first day are all done in Orvalis1_Ready.
    connect(m_orvalis, &Orvalis::Ready, this, &frmMain::Orvalis1_Ready);
}

// Defined here rather than in the class, because deleting what the unique_ptr members hold needs
// the complete types that the includes above bring in.
frmMain::~frmMain() = default;

void frmMain::buildAllocationAhead()
{
    m_allocationAhead = std::make_unique<AllocationAhead>();
    // Starting a running timer begins its wait again. With days shown at 0, 200 and 400 ms, only
    // the last is planned, at 700 ms. If the user is busy when it fires, it starts another full
    // wait instead of planning.
    m_planAheadSoon = new QTimer(this);
    m_planAheadSoon->setSingleShot(true);
    m_planAheadSoon->setInterval(kPlanAheadDelayMs);
    connect(m_planAheadSoon, &QTimer::timeout, this, [this] {
        // Reading the day would stall a drag; the planner is asked again.
        if (userBusy())
            m_planAheadSoon->start();
        else
            planAllocationAhead();
    });
}

void frmMain::followListWithAllocate()
{
    // Allocation has something to place only while the list holds a flight.
    QAction *allocate = m_menuItems.value(QStringLiteral("mnuAllocate"));
    QAbstractItemModel *lines = m_listFlights->model();
    // The three signals come after the model has changed, so rowCount is already the new number:
    // taking away the only flight gives 0 and turns the item off. Nothing calls this at once;
    // until the first signal the item keeps the disabled state from buildMenus.
    const auto followList = [allocate, lines] { allocate->setEnabled(lines->rowCount() > 0); };
    connect(lines, &QAbstractItemModel::rowsInserted, allocate, followList);
    connect(lines, &QAbstractItemModel::rowsRemoved, allocate, followList);
    connect(lines, &QAbstractItemModel::modelReset, allocate, followList);
}

int frmMain::shownDay() const
{
    return m_session->shownDay();
}

PlanWatcher *frmMain::planWatcher() const
{
    return m_session->watcher();
}

int frmMain::FlightBarDef() const
{
    return m_barSetup->FlightBarDef();
}

// The date list, logo and title are made by helpers called from here, and the tab order at the end
// uses their widgets, so those calls must stay ahead of it.
void frmMain::buildControls()
{
    auto *client = new QWidget(this);
    client->setObjectName(QStringLiteral("clientArea"));
    client->setAutoFillBackground(true);
    QPalette palette = client->palette();
    // The area behind the controls takes the colour that lists and text fields use as background.
    // It shows only because the widget is told to fill its own background.
    palette.setColor(QPalette::Window, palette.color(QPalette::Base));
    client->setPalette(palette);
    setCentralWidget(client);

    // Created in tab order: the flight list first, so it has the focus at start.
    m_listFlights = new QListWidget(client);
    m_listFlights->setObjectName(QStringLiteral("listFlights"));
    m_listFlights->setAccessibleName(QStringLiteral("Unscheduled flights"));
    twips::place(m_listFlights, 0, kListTop, 3810, 7230);

    buildDateList(client);
    buildLogoAndTitle(client);

    m_orvalis = new Orvalis(client);
    m_orvalis->setObjectName(QStringLiteral("Orvalis1"));
    m_orvalis->setAccessibleName(QStringLiteral("Gate schedule"));
    // Today's schedule shows the current time; the clock is the program's own,
    // so tests can set it.
    m_orvalis->setNowSource([this] { return m_clock.now(); });
    twips::place(m_orvalis, kScheduleLeft, 0, 8025, 8775);

    setTabOrder(m_listFlights, m_cbScheduleDate);
    setTabOrder(m_cbScheduleDate, m_orvalis);
    m_logo->setFocusPolicy(Qt::NoFocus);
    placeWindow();
    m_listFlights->setFocus();
}

void frmMain::buildDateList(QWidget *client)
{
    m_cbScheduleDate = new QComboBox(client);
    m_cbScheduleDate->setObjectName(QStringLiteral("cbScheduleDate"));
    m_cbScheduleDate->setAccessibleName(QStringLiteral("Schedule date"));
    m_cbScheduleDate->setEditable(false);
    m_cbScheduleDate->setFont(designFont(QStringLiteral("Verdana"), 8.25, true));
    QPalette comboPalette = m_cbScheduleDate->palette();
    comboPalette.setColor(QPalette::Text, Orvalis::colorOf(kDarkBlue));
    comboPalette.setColor(QPalette::ButtonText, Orvalis::colorOf(kDarkBlue));
    m_cbScheduleDate->setPalette(comboPalette);
    twips::place(m_cbScheduleDate, -15, 1260, 3855, 315);
}

// Logo and title stand side by side above the date list: the logo ends at 75 + 1155 = 1230 and the
// title at 45 + 1155 = 1200, both short of the date list's top at 1260.
void frmMain::buildLogoAndTitle(QWidget *client)
{
    m_logo = new QLabel(client);
    m_logo->setObjectName(QStringLiteral("Picture1"));
    twips::place(m_logo, 15, 75, 1095, 1155);
    m_logo->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_logo->setPixmap(pictures::render(pictures::logo(), QSize(74, 78)));

    m_title = new QLabel(QStringLiteral("Gate Management Software"), client);
    m_title->setObjectName(QStringLiteral("Label1"));
    m_title->setWordWrap(true);
    m_title->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_title->setFont(designFont(QStringLiteral("Verdana"), 15.75, true));
    QPalette labelPalette = m_title->palette();
    labelPalette.setColor(QPalette::WindowText, Orvalis::colorOf(kDarkBlue));
    m_title->setPalette(labelPalette);
    twips::place(m_title, 1140, 45, 2370, 1155);
}

void frmMain::placeWindow()
{
    // The status bar comes below the designed client area, not out of it.
    resize(twips::toPixels(kDesignWidth), twips::toPixels(kDesignHeight) +
                                              menuBar()->sizeHint().height() +
                                              statusBar()->sizeHint().height());
    // Restored from maximised, the window stands at its designed size in the
    // middle of the screen.
    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        // move() sets the corner of the window with its frame, so the rectangle that is centred
        // must be the frame's too, not that of the inner area.
        QRect designed = frameGeometry();
        designed.moveCenter(screen->availableGeometry().center());
        move(designed.topLeft());
    }
}

void frmMain::applyScheduleDesign()
{
    // The schedule's stored design: texts, names, fonts and pictures.
    Orvalis &o = *m_orvalis;
    o.setTitle(QStringLiteral("Tarvica"));
    o.setDayNames(QStringLiteral("Sunday;Monday;Tuesday;Wednesday;Thursday;Friday;Saturday"));
    o.setMonthNames(QStringLiteral(
        "January,February,March,April,May,June,July,August,September,October,November,December"));
    o.setDatePattern(QStringLiteral("D, M n/Y"));
    o.setTimeMarkers(QStringLiteral("a"), QStringLiteral("p"));
    o.setPrintTexts(QStringLiteral("Report"), QStringLiteral("Page"));
    o.setColumnHeader(QStringLiteral("Gate"));
    // Indexed by the number of the font role, so the entries must stand in the order of
    // Orvalis::FontRole. A role added between TitleFont and ColumnHeaderFont needs its font at the
    // same place here, or the later roles get the wrong one and the loop runs past the end.
    const QFont fonts[] = {
        designFont(QStringLiteral("Verdana"), 14.25, true),
        designFont(QStringLiteral("Verdana"), 9, true),
        designFont(QStringLiteral("Verdana"), 8.25, true),
        designFont(QStringLiteral("Arial"), 6.75, true),
        designFont(QStringLiteral("Verdana"), 11.25, true),
        designFont(QStringLiteral("Arial"), 8.25, true),
        designFont(QStringLiteral("Verdana"), 9, true),
    };
    for (int role = Orvalis::TitleFont; role <= Orvalis::ColumnHeaderFont; ++role)
        o.setRoleFont(Orvalis::FontRole(role), fonts[role]);
    o.setPicture(Orvalis::HeadingPicture, pictures::render(pictures::tailFin(), QSize(24, 24)));
    o.setPicture(Orvalis::TitleLeadPicture, pictures::render(pictures::nose1(), QSize(24, 24)));
    o.setPicture(Orvalis::TitleTrailPicture, pictures::render(pictures::nose2(), QSize(24, 24)));
}

// Files the action under its name in m_menuItems, which is how the rest of the window finds it.
// The lookups use value(), which gives null for an unknown name, and their results are used
// unchecked, so a renamed item must be renamed at each lookup. The action is returned so that the
// caller can disable it or give it more shortcuts.
QAction *frmMain::addItem(QMenu *menu, const QString &name, const QString &caption,
                          const QKeySequence &shortcut, void (frmMain::*handler)())
{
    QAction *action = menu->addAction(caption);
    action->setObjectName(name);
    action->setShortcut(shortcut);
    // Ctrl+C belongs to the menu wherever the focus is in this window.
    action->setShortcutContext(Qt::WindowShortcut);
    connect(action, &QAction::triggered, this, handler);
    m_menuItems.insert(name, action);
    return action;
}

void frmMain::buildMenus()
{
    // This group collects the items that change the plan, so that followEditable can switch them
    // off together. It is not a choice of one among many, hence no exclusion. Printing, saving a
    // picture, exporting and closing stay outside and keep working on a plan that may only be
    // viewed.
    m_editActions = new QActionGroup(this);
    m_editActions->setExclusionPolicy(QActionGroup::ExclusionPolicy::None);
    QMenu *file = menuBar()->addMenu(QStringLiteral("&File"));
    file->setObjectName(QStringLiteral("mnuFile"));
    addItem(file, QStringLiteral("mnuFlights"), QStringLiteral("Flights"),
            QKeySequence(Qt::CTRL | Qt::Key_F), &frmMain::mnuFlights_Click);
    m_editActions->addAction(m_menuItems.value(QStringLiteral("mnuFlights")));
    file->addSeparator()->setObjectName(QStringLiteral("mnuSpace"));
    addItem(file, QStringLiteral("mnuPrintSchedule"), QStringLiteral("Print Schedule"),
            QKeySequence(Qt::CTRL | Qt::Key_P), &frmMain::mnuPrintSchedule_Click);
    addItem(file, QStringLiteral("mnuSaveJPG"), QStringLiteral("Save Schedule as JPG"),
            QKeySequence(Qt::CTRL | Qt::Key_J), &frmMain::mnuSaveJPG_Click);
    file->addSeparator()->setObjectName(QStringLiteral("mnuSpace2"));
    addItem(file, QStringLiteral("mnuClose"), QStringLiteral("Close"),
            QKeySequence(Qt::CTRL | Qt::Key_X), &frmMain::mnuClose_Click);
    // Plans in and out as files follow the described items; an import
    // changes the plan, an export only reads it.
    file->addSeparator()->setObjectName(QStringLiteral("mnuFilesSpace"));
    addItem(file, QStringLiteral("mnuImport"), QStringLiteral("Import..."), {},
            &frmMain::mnuImport_Click);
    addItem(file, QStringLiteral("mnuImportSchedule"), QStringLiteral("Import Schedule..."), {},
            &frmMain::mnuImportSchedule_Click);
    addItem(file, QStringLiteral("mnuExport"), QStringLiteral("Export..."), {},
            &frmMain::mnuExport_Click);
    m_editActions->addAction(m_menuItems.value(QStringLiteral("mnuImport")));
    m_editActions->addAction(m_menuItems.value(QStringLiteral("mnuImportSchedule")));

    QMenu *edit = menuBar()->addMenu(QStringLiteral("&Edit"));
    edit->setObjectName(QStringLiteral("mnuEdit"));
    // Allocate may be what the planner came for: the day may have changed
    // since its plan was made.
    connect(edit, &QMenu::aboutToShow, this, &frmMain::planAllocationAhead);
    addItem(edit, QStringLiteral("mnuScheduleEdit"),
            QStringLiteral("Schedule - Create/Move/Resize"), QKeySequence(Qt::CTRL | Qt::Key_C),
            &frmMain::mnuScheduleEdit_Click);
    addItem(edit, QStringLiteral("mnuScheduleErase"), QStringLiteral("Schedule - Erase"),
            QKeySequence(Qt::CTRL | Qt::Key_E), &frmMain::mnuScheduleErase_Click);
    edit->addSeparator()->setObjectName(QStringLiteral("mnuEditSpace1"));
    addItem(edit, QStringLiteral("mnuDeleteFlight"), QStringLiteral("Delete Selected Flight"),
            QKeySequence(Qt::CTRL | Qt::Key_D), &frmMain::mnuDeleteFlight_Click)
        ->setEnabled(false);
    // Undo and redo follow the described items.
    edit->addSeparator()->setObjectName(QStringLiteral("mnuUndoSpace"));
    addItem(edit, QStringLiteral("mnuUndo"), QStringLiteral("Undo"),
            QKeySequence(Qt::CTRL | Qt::Key_Z), &frmMain::mnuUndo_Click);
    // setShortcuts replaces the shortcut given to addItem, so Ctrl+Shift+Z is listed again beside
    // Ctrl+Y. It stands first because the menu shows the first one.
    addItem(edit, QStringLiteral("mnuRedo"), QStringLiteral("Redo"),
            QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), &frmMain::mnuRedo_Click)
        ->setShortcuts(
            {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), QKeySequence(Qt::CTRL | Qt::Key_Y)});
    edit->addSeparator()->setObjectName(QStringLiteral("mnuEditSpace2"));
    addItem(edit, QStringLiteral("mnuAllocate"), QStringLiteral("Allocate Unscheduled Flights..."),
            {}, &frmMain::mnuAllocate_Click)
        ->setEnabled(false);
    edit->addSeparator()->setObjectName(QStringLiteral("mnuEditSpace3"));
    addItem(edit, QStringLiteral("mnuGates"), QStringLiteral("Gates..."), {},
            &frmMain::mnuGates_Click);

    // An item added to this menu that changes the plan belongs in this list too; otherwise it
    // stays usable when the plan is not editable.
    for (const char *name : {"mnuScheduleEdit", "mnuScheduleErase", "mnuDeleteFlight", "mnuUndo",
                             "mnuRedo", "mnuAllocate", "mnuGates"})
        m_editActions->addAction(m_menuItems.value(QLatin1String(name)));
    buildViewMenu();

    QMenu *help = menuBar()->addMenu(QStringLiteral("&Help"));
    help->setObjectName(QStringLiteral("mnuHelp"));
    addItem(help, QStringLiteral("mnuDBOrvalis"), QStringLiteral("Databinding the Orvalis Control"),
            {}, &frmMain::mnuDBOrvalis_Click);
    addItem(help, QStringLiteral("mnuPropertyPages"), QStringLiteral("Show Orvalis Property Pages"),
            {}, &frmMain::mnuPropertyPages_Click);
    addItem(help, QStringLiteral("mnuAbout"), QStringLiteral("About VELDORDatabinding"), {},
            &frmMain::mnuAbout_Click);
}

void frmMain::buildViewMenu()
{
    // The schedule's own zoom keys, for the whole window: they work wherever
    // the focus is, not only once the schedule has it.
    QMenu *view = menuBar()->addMenu(QStringLiteral("&View"));
    view->setObjectName(QStringLiteral("mnuView"));
    // Ctrl with the equals key counts as well, since on many keyboards plus is the same key with
    // Shift.
    addItem(view, QStringLiteral("mnuZoomIn"), QStringLiteral("Zoom In"), {},
            &frmMain::mnuZoomIn_Click)
        ->setShortcuts(
            {QKeySequence(Qt::CTRL | Qt::Key_Plus), QKeySequence(Qt::CTRL | Qt::Key_Equal)});
    addItem(view, QStringLiteral("mnuZoomOut"), QStringLiteral("Zoom Out"),
            QKeySequence(Qt::CTRL | Qt::Key_Minus), &frmMain::mnuZoomOut_Click);
    addItem(view, QStringLiteral("mnuActualSize"), QStringLiteral("Actual Size"),
            QKeySequence(Qt::CTRL | Qt::Key_0), &frmMain::mnuActualSize_Click);
    view->addSeparator()->setObjectName(QStringLiteral("mnuViewSpace1"));
    addItem(view, QStringLiteral("mnuGoToNow"), QStringLiteral("Go to Now"), {},
            &frmMain::mnuGoToNow_Click);
}

void frmMain::buildStatusBar()
{
    statusBar()->setObjectName(QStringLiteral("statusPlan"));
    m_planStatus = new PlanStatus(*statusBar());
    // The day's figures lead the line, left of the plan's name.
    m_dayStatus = new DayStatus(*m_orvalis, *m_session, *m_listFlights, statusBar());
    statusBar()->insertPermanentWidget(0, m_dayStatus);
}

// Start-up: runs once, when the schedule control is ready.
void frmMain::Orvalis1_Ready()
{
    // A second Ready must not pass: fill would append the 14 days again, and startWatching would
    // connect its handlers twice, so that each change elsewhere was handled twice.
    if (m_startedUp)
        return;
    m_startedUp = true;
    Orvalis &o = *m_orvalis;

    // The window opens maximised: fit the schedule and the list to the size
    // it has (or will have once the window manager has placed it).
    QSize outer = frameGeometry().size();
    if (isMaximized() && screen())
        outer = screen()->availableGeometry().size();
    const int left = twips::fromPixels(o.x());
    // Worked in twips, then turned back to pixels. At 15 twips to the pixel, a window 1920 wide is
    // 28800 twips; less the left edge of 3810 and the fixed 200, the schedule gets 24790. The
    // status bar's height is known in pixels, so it is taken off after the conversion.
    o.resize(twips::toPixels(twips::fromPixels(outer.width()) - left - 200),
             twips::toPixels(twips::fromPixels(outer.height()) - 830) -
                 statusBar()->sizeHint().height());
    o.setViewFlagA(true);
    o.setViewSettingB(2);
    // The schedule starts at the top of the client area, so its height less the list's own top
    // makes both end at the same level.
    m_listFlights->resize(m_listFlights->width(),
                          twips::toPixels(twips::fromPixels(o.height()) - kListTop));
    o.setViewFlagB(false);

    m_barSetup->defineFlightBar();
    o.setViewSettingC(20);

    DatabaseStartup startup(m_db, m_clock, m_appFolder, m_serverUri);
    const bool connected = startup.Connect2Database();
    // Errors are shown whether or not the connection was made. Without one, a closing message
    // follows if there is any, and the program is asked to end with code 1, leaving the date list
    // empty and nothing watched.
    for (const QString &error : startup.errors())
        m_messages.show(this, error, DatabaseStartup::errorTitle());
    if (!connected) {
        if (!startup.closingMessage().isEmpty())
            m_messages.show(this, startup.closingMessage(), DatabaseStartup::errorTitle());
        Q_EMIT endProgram(1);
        return;
    }
    m_firstListDay = startup.FirstListDay();
    // Filling the list selects the first day silently, so showDay has to be called for it below.
    // That comes last, once the watcher is connected. followEditable is called directly because
    // its signal tells only of later changes.
    m_daySelector->fill(m_firstListDay);
    startWatching();
    m_planStatus->showPlan(m_db.target(), *m_session);
    followEditable();
    showDay(m_firstListDay);
}

// The retry timer and the connections are made before the session starts watching, so that the
// first notice finds its handler in place. A notice only sets the pending flag and tries a
// refresh; any number of them while the user is busy end in one reading of the day.
void frmMain::startWatching()
{
    m_refreshRetry = new QTimer(this);
    m_refreshRetry->setSingleShot(true);
    connect(m_refreshRetry, &QTimer::timeout, this, &frmMain::refreshWhenIdle);
    connect(m_session.get(), &PlanSession::changedElsewhere, this, [this] {
        m_refreshPending = true;
        refreshWhenIdle();
    });
    connect(m_session.get(), &PlanSession::dayRefreshed, this, &frmMain::dayRefreshed);
    connect(m_session.get(), &PlanSession::editableChanged, this, &frmMain::followEditable);
    m_session->startWatching();
}

void frmMain::followEditable()
{
    const bool editable = m_session->editable();
    // The group keeps its actions off however their own state changes
    // meanwhile, and gives each its own state back when it is on again.
    m_editActions->setEnabled(editable);
    m_orvalis->setViewFlagB(!editable);
    m_flightList->setDragsFlights(editable);
    // A mouse action begun while editing was allowed must not carry on once it no longer is.
    if (!editable)
        m_orvalis->CancelMouseAction();
    // Another day cannot be read while the server is away; a viewer may
    // look at any day.
    m_cbScheduleDate->setEnabled(m_session->connected());
}

// Open dialogs, open menus and the date list's open drop-down count as busy, as do a held mouse
// button, an edit in the schedule and a flight being picked. Both users of this ask again by
// timer, so a state that never ended would hold back refreshing and planning for good.
bool frmMain::userBusy() const
{
    return QApplication::activeModalWidget() != nullptr ||
           QApplication::activePopupWidget() != nullptr ||
           QGuiApplication::mouseButtons() != Qt::NoButton || m_orvalis->editInProgress() ||
           m_editor->PickingFlight();
}

void frmMain::refreshWhenIdle()
{
    // The timer may fire after dayShown has cleared the flag; the full load there has already
    // brought the changes in, so there is nothing left to do.
    if (!m_refreshPending)
        return;
    if (userBusy()) {
        // One timer however many changes arrive meanwhile.
        m_refreshRetry->start(kRefreshRetryMs);
        return;
    }
    // Cleared before the reading, not after: a change reported while the day is being read sets it
    // again and is not lost.
    m_refreshPending = false;
    m_session->refreshDay();
}

void frmMain::dayRefreshed()
{
    // Loading may move the view, so both positions are taken before it and put back after. A
    // scroll bar keeps a value within its range, so if rows have gone the view stops at the new
    // end.
    const int across = m_orvalis->horizontalScrollBar()->value();
    const int down = m_orvalis->verticalScrollBar()->value();
    m_flightList->refreshList(shownDay());
    LoadSchedule();
    m_orvalis->horizontalScrollBar()->setValue(across);
    m_orvalis->verticalScrollBar()->setValue(down);
    m_planAheadSoon->start();
}

// Only asks the session. The list and the schedule are loaded in dayShown, when the session
// signals back, so every way of changing the day runs through the same steps.
void frmMain::showDay(int day)
{
    m_session->showDay(day);
}

void frmMain::reloadDay()
{
    m_session->reloadDay();
}

void frmMain::dayShown(int day, bool chosen)
{
    // What follows loads the whole day, which covers any refresh still waiting.
    m_refreshPending = false;
    // A day the session shows by itself (an undo of another day's change)
    // is chosen in the day list too, without announcing it.
    const int index = m_cbScheduleDate->findData(day);
    // The list holds 14 days. If it starts at day 100, day 113 is found at index 13, while day 120
    // gives -1; the date list then keeps its entry although another day is shown.
    if (index >= 0 && index != m_cbScheduleDate->currentIndex()) {
        // With signals on, DaySelector would take this for the user's choice and emit dayChosen,
        // and showDay would run again from inside this handler.
        const QSignalBlocker quiet(m_cbScheduleDate);
        m_cbScheduleDate->setCurrentIndex(index);
    }
    if (chosen)
        LoadList();
    else
        m_flightList->reloadList(day);
    LoadSchedule();
    m_planAheadSoon->start();
}

// This and LoadSchedule take the day from the session, so they are right only after the session
// has moved to the new day.
void frmMain::LoadList()
{
    m_flightList->LoadList(shownDay());
}

void frmMain::LoadSchedule()
{
    m_scheduleLoader->LoadSchedule(shownDay());
}

// For a day outside the list it does nothing at all: neither the selection nor the shown day
// changes, and the caller has to check shownDay() to find out.
void frmMain::showListedDay(int day)
{
    const int index = m_cbScheduleDate->findData(day);
    if (index < 0)
        return;
    {
        // Chosen by the program, not by the user: no announcement.
        const QSignalBlocker quiet(m_cbScheduleDate);
        m_cbScheduleDate->setCurrentIndex(index);
    }
    showDay(day);
}

void frmMain::mnuFlights_Click()
{
    addFlight(this, FirstScheduleDate(), shownDay(), *m_flightList, *m_session, m_messages);
}

void frmMain::mnuPrintSchedule_Click()
{
    m_commands->mnuPrintSchedule_Click();
}

void frmMain::mnuSaveJPG_Click()
{
    m_commands->mnuSaveJPG_Click();
}

void frmMain::mnuClose_Click()
{
    // Every change is already in the database: nothing to save or confirm.
    Q_EMIT endProgram(0);
}

void frmMain::mnuScheduleEdit_Click()
{
    m_commands->mnuScheduleEdit_Click();
}

void frmMain::mnuScheduleErase_Click()
{
    m_commands->mnuScheduleErase_Click();
}

void frmMain::mnuDeleteFlight_Click()
{
    m_flightList->deleteSelectedFlight();
}

void frmMain::mnuUndo_Click()
{
    // The menu items are already off while a flight is being picked; the handlers check again, so
    // that no step is undone or redone in the middle of it however they are called.
    if (!m_editor->PickingFlight())
        m_undoCommands->undo();
}

void frmMain::mnuRedo_Click()
{
    if (!m_editor->PickingFlight())
        m_undoCommands->redo();
}

void frmMain::updateUndoItems()
{
    // A flight's name may hold an ampersand; it is no access key here.
    const auto caption = [](const QString &command, const QString &name) -> QString {
        // A doubled ampersand is drawn as a single one: a step named "Move A&B" becomes "Undo Move
        // A&&B" and reads "Undo Move A&B" in the menu.
        return command + QLatin1Char(' ') +
               QString(name).replace(QLatin1Char('&'), QStringLiteral("&&"));
    };
    const bool waiting = m_editor && m_editor->PickingFlight();
    const QUndoStack &steps = m_session->undoStack();
    QAction *undo = m_menuItems.value(QStringLiteral("mnuUndo"));
    QAction *redo = m_menuItems.value(QStringLiteral("mnuRedo"));
    undo->setText(steps.canUndo() ? caption(QStringLiteral("Undo"), steps.undoText())
                                  : QStringLiteral("Undo"));
    redo->setText(steps.canRedo() ? caption(QStringLiteral("Redo"), steps.redoText())
                                  : QStringLiteral("Redo"));
    // These are the items' own states. While the plan is not editable the group keeps both off,
    // whatever is set here.
    undo->setEnabled(!waiting && steps.canUndo());
    redo->setEnabled(!waiting && steps.canRedo());
}

void frmMain::mnuAllocate_Click()
{
    AllocationDialog dialog(*m_orvalis, *m_session, m_messages, shownDay(), this,
                            m_allocationAhead.get());
    // When there is nothing to propose the dialog never opens. Otherwise the schedule is loaded
    // afresh only if the dialog says so after closing.
    if (!dialog.propose())
        return;
    dialog.exec();
    if (dialog.reloadNeeded())
        reloadDay();
}

void frmMain::mnuGates_Click()
{
    editGates(this, *m_session, m_messages);
}

void frmMain::mnuImport_Click()
{
    m_planFiles->importFiles();
}

void frmMain::mnuImportSchedule_Click()
{
    m_planFiles->importSchedule();
}

void frmMain::mnuExport_Click()
{
    m_planFiles->exportDay();
}

void frmMain::mnuZoomIn_Click()
{
    m_orvalis->zoomIn();
}

void frmMain::mnuZoomOut_Click()
{
    m_orvalis->zoomOut();
}

void frmMain::mnuActualSize_Click()
{
    m_orvalis->zoomHome();
}

void frmMain::mnuGoToNow_Click()
{
    // Read once, so that the day and the minute belong to the same moment even around midnight.
    const QDateTime now = m_clock.now();
    const int today = daynumbers::fromDate(now.date());
    // Today shown already is not loaded again: the view keeps its rows' place.
    if (today != shownDay())
        showListedDay(today);
    // Asked again because today may not be in the list, and then another day is still shown. The
    // time is passed as whole minutes of the day: 14:37:30 is 52650000 ms, which gives 877.
    if (shownDay() == today)
        m_orvalis->scrollToTime(today, now.time().msecsSinceStartOfDay() / 60000);
}

// Called by the timer and directly when the Edit menu opens. The menu cannot go through the timer,
// since an open menu counts as busy and the planning would wait until it was closed.
void frmMain::planAllocationAhead()
{
    // A wait still running would only plan the same day a second time.
    m_planAheadSoon->stop();
    if (m_listFlights->count() == 0)
        return;
    AllocationDay day;
    // A day that cannot be read is the dialog's to report, when asked for.
    if (!readAllocationDay(m_session->store(), shownDay(), day) || day.input.flights.isEmpty())
        return;
    // The gap the dialog opens with; a plan made ahead with another gap would answer a different
    // question from the dialog's first one.
    day.input.gapMinutes = AllocationDialog::kOpeningGap;
    m_allocationAhead->start(day.input);
}

void frmMain::mnuDBOrvalis_Click()
{
    m_helpPages->OpenHelpPage(HelpPages::databindingPage(m_appFolder), this,
                              QStringLiteral("Help"));
}

void frmMain::mnuPropertyPages_Click()
{
    m_commands->mnuPropertyPages_Click();
}

void frmMain::mnuAbout_Click()
{
    m_helpPages->OpenHelpPage(HelpPages::aboutPage(m_appFolder), this, QStringLiteral("Help"));
}
