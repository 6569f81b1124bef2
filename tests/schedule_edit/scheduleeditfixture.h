#pragma once

// Schedule editing through the real main window: the mouse on the schedule
// and on the lists, the flight picker, and the database file read back after
// every operation. What the schedule editing test programs share.

#include "mainwindowfixture.h"
#include "modaldriver.h"
#include "orvalis/orvalis.h"
#include "schedule_edit/frmselectflight.h"
#include "texts/daynumbers.h"

#include <QListWidget>
#include <QMetaType>
#include <QPoint>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>

inline const int kToday = daynumbers::fromDate(QDate(2026, 12, 14));
inline const QString kConflict = QStringLiteral("Conflicts with another aircraft!");

// The sample's first day, as the tests use it:
//   gate 1 (A01): bars 515-570 (id 18), 665-785 (id 30), ...
//   gate 2 (A02): one bar, 705-740 (id 36, flight 38 "KL 3797", notes)
//   gate 11 (B03): one bar, 960-1020 (id 60)
//   unscheduled: 7 flights, first AF 4804 (id 12, 430-490), then BA 7791
//   (id 36, 690-735), ...
constexpr int kUnscheduledCount = 7;

// A bar's place on the screen and in the database.
struct BarPlace
{
    int gate = 0;
    int start = 0;
    int end = 0;
    friend bool operator==(const BarPlace &, const BarPlace &) = default;
};

char *toString(const BarPlace &p);

Q_DECLARE_METATYPE(BarPlace)

// The real main window on a fresh copy of the sample, started on 14 December
// 2026 (the sample moved a week on to that day). Every row the program
// changes in the two edited tables is logged, so a test can tell how many
// writes an operation made, and which.
struct Screen : MainWindowFixture
{
    Screen() { windowSize = QSize(1400, 1000); }

    bool start(const QString &moreSql = {});

    Orvalis &view() const { return window->Orvalis1(); }
    QWidget *viewport() const { return view().viewport(); }
    QListWidget &list() const { return window->listFlights(); }

    QVariant scalar(const QString &sql) const { return folder.scalar(sql); }
    int count(const QString &sql) const { return scalar(sql).toInt(); }
    // The writes since the last clearLog(), in order: "insert bar,update flight".
    QString log() const;
    bool clearLog() const;

    BarPlace storedBar(int timeBarId) const;
    int barCount() const;

    int rowOfGate(int gateId) const;
    int headingRow() const;
    // The bar of a gate that starts at the minute; -1 when there is none.
    int barAt(int gateId, int start) const;
    int barsOf(int gateId) const { return view().timeBarCount(rowOfGate(gateId)); }
    // The start of the gate's bar that flashes after a refusal; -1 when none does.
    int flashingStart(int gateId) const;
    QString captionAt(int gateId, int start) const;
    QString keyAt(int gateId, int start) const;
    // Where the view shows the bar with the key; gate 0 when it shows none.
    BarPlace shownBar(const QString &key) const;

    // A point of the viewport in the middle of a row, at the minute.
    QPoint at(int row, int minute) const;
    QPoint atGate(int gateId, int minute) const { return at(rowOfGate(gateId), minute); }
    // The middle of a bar, and points just inside its two ends.
    QPoint barMiddle(int gateId, int start) const;
    QPoint barEnd(int gateId, int start, bool right) const;

    QStringList lines() const;
    void eraseMode() const;
};

// Acts on the flight picker once it is open. The picker is modal and opens
// inside the schedule's own mouse event, so the test meets it from a timer.
ModalDriver::Act onPicker(std::function<void(frmSelectFlight &)> act);
