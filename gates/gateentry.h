#pragma once

#include "db/records.h"

#include <QList>
#include <QString>
#include <optional>

// A gate as typed into the Gates dialog, checked and turned into the row
// the plan stores. Rules are read by the same parsers the plan's other
// doors use, so "c", " C " and "id" mean what they mean everywhere.
struct GateEntry
{
    // The entry that holds a problem, so the dialog can put the focus there.
    enum class Field { None, Terminal, Gate, MinSize, MaxSize, Arrivals, Departures, Buffer };
    // What the stand is; Unsaid leaves it empty.
    enum class Stand { Unsaid, Contact, Remote };

    QString terminal;
    QString gate;
    QString minSize;
    QString maxSize;
    QString arrivals;
    QString departures;
    QString buffer; // whole minutes; blank for none
    Stand stand = Stand::Unsaid;

    // The entry of a stored gate, as the dialog shows it.
    static GateEntry of(const GateRow &gate);
};

// What checking an entry came to: the row to store, or the first problem
// in plain words with the entry that holds it.
struct GateEntryCheck
{
    std::optional<GateRow> row;
    QString problem;
    GateEntry::Field field = GateEntry::Field::None;
};

namespace gateentry {

// Checks the entry against the other gates of the plan (a name may not be
// given twice in one terminal, letters folded). The row keeps the id and,
// where the typed text names the same, the stored terminal of `stored`, so
// an unchanged entry gives back the stored row exactly.
GateEntryCheck check(const GateEntry &entry, const QList<GateRow> &others,
                     const std::optional<GateRow> &stored = std::nullopt);

} // namespace gateentry
