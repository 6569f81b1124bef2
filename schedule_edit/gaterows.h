#pragma once

#include "orvalis/orvalis.h"

// Bars belong in gate rows only. Terminal heading rows carry no gate; the
// control already keeps the mouse out of them, and the handlers check again
// before they write a row's item data as a gate.
inline bool isGateRow(const Orvalis &view, int row)
{
    return row >= 0 && row < view.itemCount() && !view.ItemFlagA(row);
}
