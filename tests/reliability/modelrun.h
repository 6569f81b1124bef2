#pragma once

#include "app/frmmain.h"
#include "mainwindowfixture.h"
#include "orvalis/orvalis.h"
#include "serverplan.h"

#include <QComboBox>
#include <QListWidget>
#include <QPoint>
#include <QString>
#include <memory>
#include <random>
#include <utility>

// The window under test on the plan file or a server plan, driven from a
// seed, and beside it a second window that loads whatever day the first one
// chooses, straight from the database, as the reference for what the first
// one shows. The model tests add their operations on top.
class ModelRun
{
public:
    ModelRun(quint64 seed, bool server);

    bool start();

protected:
    int pick(int low, int high) { return std::uniform_int_distribution<int>(low, high)(m_random); }
    bool chance(int percent) { return pick(0, 99) < percent; }

    QString target() const { return m_server ? m_server->uri() : m_main.folder.databasePath(); }

    frmMain &w() { return *m_main.window; }
    Orvalis &view() { return w().Orvalis1(); }
    QWidget *viewport() { return view().viewport(); }
    QListWidget &list() { return w().listFlights(); }
    QComboBox &days() { return w().cbScheduleDate(); }

    QList<int> gateRows();
    QPoint at(int row, int minute);
    // A bar on the screen: row and bar, or row -1.
    std::pair<int, int> anyBar();
    void setEditMode(int mode);

    // Edit > Undo or Edit > Redo, as the menu gives it (nothing when the
    // item is disabled).
    QString historyStep(bool undo);

    // The checks after every operation: the tables' links, the messages shown
    // and the window against the second one. Problems as text, or empty.
    QString check();

    quint64 m_seed;
    std::mt19937_64 m_random;
    std::unique_ptr<ServerPlan> m_server; // outlives both windows
    MainWindowFixture m_main;
    Database m_shadowDb;
    ScriptedMessageBoxes m_shadowBoxes;
    RecordingOpener m_shadowOpener;
    std::unique_ptr<frmMain> m_shadow;
    long long m_messages = 0;
    long long m_dragsStarted = 0;
    bool m_lockHeld = false;
    bool m_lastWasUndo = false;
    QString m_modelProblem;
};
