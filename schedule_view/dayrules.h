#pragma once

#include "gaterules/gaterules.h"

#include <QHash>
#include <QList>
#include <QObject>

class Orvalis;
class ScheduleStore;
struct GateRow;

// The shown day's figures, as the schedule holds it now.
struct DayFigures
{
    int onGates = 0;           // bars on the gates
    int onContactGates = 0;    // of them, on gates said to be contact gates
    bool contactKnown = false; // some gate says whether it is a contact gate
    qint64 minutesUsed = 0;    // the bars' minutes at their gates
    qint64 minutesOpen = 0;    // every gate's shown minutes
    int ruleBreaks = 0;        // bars that carry a mark
};

// What the gates' rules say of the shown day: each gate's rules, what the
// rules ask of each bar's flight and of each waiting flight, which bars
// break a rule (each carries a mark whose note says which, in words) and
// the rules in each gate's label tip. It stays with the view it marks
// (of()), so that every part showing the day finds the same one. While no
// gate of the plan has rules nothing more is read and nothing is marked.
class DayRules : public QObject
{
    Q_OBJECT

public:
    // The one kept with the view; made on first use.
    static DayRules &of(Orvalis &view);

    // The day's gates as its load read them; the flights' traits are read
    // when a gate has rules. False when the database failed (the reason is
    // in the store's lastErrorText()); nothing is then known of the flights.
    bool load(ScheduleStore &store, int day, const QList<GateRow> &gates);
    // The gates and the flights read again after a change to the plan.
    bool refresh(ScheduleStore &store, int day);

    // Some gate has rules.
    bool any() const { return !m_gates.isEmpty(); }

    // Marks each bar of the view that breaks its gate's rules, takes the
    // mark off those that no longer do, and puts the rules in the gates'
    // label tips.
    void mark();

    // The gate rows of the view whose rules refuse a waiting flight, or the
    // flight of a bar (by its key); none when nothing is known of it.
    QList<int> rowsRefusingFlight(int flightId) const;
    QList<int> rowsRefusingBar(const QString &barKey) const;

    DayFigures figures() const;

    // The note of a bar that breaks a buffer, naming the neighbours it
    // comes too close to: "Breaks the buffer of 15 min at gate B12 (10 min
    // after AB 12)."
    struct TooClose
    {
        int minutes = 0;
        bool after = true; // the bar comes after the neighbour (else before it)
        QString neighbour;
    };
    static QString bufferNote(int bufferMinutes, const QString &gateName,
                              const QList<TooClose> &neighbours);

private:
    explicit DayRules(Orvalis &view);
    QList<int> rowsRefusing(const FlightTraits &flight) const;
    // The mark a bar gets, from the bars either side of it in its row.
    void markRow(int row, const GateRules &rules);

    Orvalis &m_view;
    QHash<int, GateRules> m_gates;      // by GateID, only gates with rules
    QHash<int, FlightTraits> m_bars;    // by TimeBarID
    QHash<int, FlightTraits> m_waiting; // by FlightID
    bool m_shown = false;               // marks or tips may be on the view
};
