#pragma once

#include "gaterules/gaterules.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <optional>

// One line of a gate file: a gate known by terminal and name, with the rules
// it takes.
struct GateLine
{
    int line = 0;     // the file's line, counting the header as line 1
    QString terminal; // blank where the gate has none
    QString gate;
    GateRules rules;

    friend bool operator==(const GateLine &, const GateLine &) = default;
};

// One line of a flight file. Days are day numbers, times minutes after
// midnight; every text blank where the line leaves it so.
struct FlightLine
{
    int line = 0;
    QString flight; // the flight's text, as the list shows it
    int day = 0;    // arrival at the gate
    int in = 0;
    int outDay = 0; // departure from the gate; the arrival's day when blank
    int out = 0;
    QString aircraft;
    QString size;      // code letter A to F
    QString arrival;   // "D" or "I"
    QString departure; // the same
    QString notes;
    // Where the flight is placed; both blank when it waits without a gate.
    QString terminal;
    QString gate;
    // The bar's own times where it was moved off the flight's: the bar runs
    // from in to out otherwise.
    std::optional<int> barIn;
    std::optional<int> barOut;

    bool placed() const { return !gate.isEmpty(); }
    int barStart() const { return barIn.value_or(in); }
    int barEnd() const { return barOut.value_or(out); }

    friend bool operator==(const FlightLine &, const FlightLine &) = default;
};

// The line a file is refused at, and why, in plain words.
struct LineFault
{
    int line = 0;
    QString reason;
};

// What an import wrote.
struct ImportCounts
{
    int gatesAdded = 0;
    int gatesChanged = 0; // given other rules
    int gatesUnchanged = 0;
    int flightsAdded = 0;
    int flightsChanged = 0; // a known flight's own values (departure, aircraft, notes...)
    int flightsPlaced = 0;  // given a bar, or their bar moved to where the file says
    int flightsUnchanged = 0;

    friend bool operator==(const ImportCounts &, const ImportCounts &) = default;
};

namespace planfiles {

// The most characters a flight's text may have, as Add a Flight takes it.
constexpr int kFlightTextLength = 10;

enum class Kind { Gates, Flights, Unknown };
// What a file holds, by the names in its header: a flight file has a
// "flight" column, a gate file a "gate" column and no "flight" one.
Kind kindOf(const QByteArray &data);

// Every line of the file, checked on its own and against the lines before
// it (a gate or a flight given twice). False at the first bad line; nothing
// is handed back then.
bool readGates(const QByteArray &data, QList<GateLine> &out, LineFault &fault);
bool readFlights(const QByteArray &data, QList<FlightLine> &out, LineFault &fault);

// The same from a file on disk, with every fault in one message that names
// the file: one it cannot read, one of the other kind, or its bad line.
bool loadGates(const QString &path, QList<GateLine> &out, QString &error);
bool loadFlights(const QString &path, QList<FlightLine> &out, QString &error);
// "flights.csv, line 12: the flight is blank".
QString faultText(const QString &path, const LineFault &fault);

// The lines as a file, header first; what readGates and readFlights read.
QByteArray writeGates(const QList<GateLine> &gates);
QByteArray writeFlights(const QList<FlightLine> &flights);

// "09:05", "24:00": a minute as the files give it.
QString timeText(int minute);
// "2025-06-15".
QString dayText(int dayNumber);

// A gate's key among others: terminal and name, letters folded, so that
// "Terminal A"/"a01" and "terminal a"/"A01" are one gate.
QString gateKey(const QString &terminal, const QString &gate);

// The counts in a sentence or two, each kind of file only when given:
// "Gates: 2 added, 1 given new rules, 197 unchanged. Flights: 3450 added,
// 0 changed, 3000 placed on gates, 0 unchanged."
QString countsText(const ImportCounts &counts, bool gates, bool flights);

} // namespace planfiles
