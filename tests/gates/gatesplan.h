#pragma once

// What the gates' test programs share: the session's plan (gates G1 with
// bar 1 on it and G2, both in terminal T), its gates read back as another
// program reads them, and gate rows as the dialog would hand them over.

#include "db/records.h"
#include "sessionplan.h"

#include <QString>
#include <QStringList>

// Every gate, its id and columns with NULLs, one text a row:
// "g2 'T' 'G2' NULL 'C' NULL NULL NULL NULL".
QStringList gateRows(Plan &plan);

// The gate as stored now, read by the other program; an empty row when
// it is not stored.
GateRow storedGate(Plan &plan, int gateId);
