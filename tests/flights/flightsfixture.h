#pragma once

#include "db/database.h"
#include "flights/flightlist.h"
#include "flights/frmflight.h"
#include "scriptedmessageboxes.h"
#include "session/plansession.h"
#include "testfolder.h"

#include <QAction>
#include <QByteArray>
#include <QLineEdit>
#include <QList>
#include <QListWidget>
#include <QPixmap>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <optional>

// What the flight list's and the Add a Flight dialog's test programs share:
// the sample's days, typing as a user would, the list and the dialog each on
// one database file, and the database read back independently.

constexpr int kSampleDay = 46363;     // first day of the sample flights
constexpr int kDayWithoutFlights = 8; // days after the first whose day lists no flight

// Types text as a user would: keys for Latin-1 characters (a key with its
// text beyond ASCII) and Enter for line breaks, the input method's commit
// for other scripts.
void typeInto(QWidget *widget, const QString &text);

// The main window's part that the list works with, on one database file.
struct ListFixture
{
    ListFixture();
    bool open(const QString &path) { return db.open(path, 100); }
    bool showActive();
    QStringList lines() const;
    // A click on a line, or below the lines when line is -1.
    void press(int line, Qt::MouseButton button = Qt::LeftButton);

    Database db;
    PlanSession session{db};
    QWidget window;
    QListWidget list{&window};
    QLineEdit other{&window};
    QAction deleteFlight;
    ScriptedMessageBoxes boxes;
    FlightList flights{list, deleteFlight, session, boxes, &window};
    int day = kSampleDay; // the day the window shows
    int drags = 0;
    QByteArray dragData;
    std::optional<int> dragId;
    QPixmap dragPixmap;
};

// The lines the list must show for a day, read independently.
QStringList expectedLines(const TestFolder &folder, int day, QList<int> *ids = nullptr);

int flightCount(const TestFolder &folder);

// An open Add a Flight dialog with its controls.
struct DialogFixture
{
    bool open(const QString &path) { return db.open(path, 100); }
    bool showActive();
    template <typename W> W *child(const char *name)
    {
        return dialog.findChild<W *>(QLatin1String(name));
    }
    // Fills the entries with real key presses; empty texts are left alone.
    void fill(int dayDowns, const QString &description, const QString &arrive,
              const QString &depart, const QString &notes = {});
    void save();

    Database db;
    PlanSession session{db};
    ScriptedMessageBoxes boxes;
    frmFlight dialog{kSampleDay, session, boxes, nullptr};
};
