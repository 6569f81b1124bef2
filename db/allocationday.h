#pragma once

#include "allocation/gateallocator.h"
#include "db/records.h"
#include "db/schedulestore.h"

#include <QHash>
#include <QList>
#include <QString>

// A day as an automatic plan is made from it: every gate, the day's stored
// bars and its unscheduled flights, read from the store; and the plan's bars
// as the store writes them.
struct AllocationDay
{
    AllocationInput input;
    QHash<int, Flight> flights;    // the unscheduled flights by id
    QHash<int, QString> gateNames; // by gate id
};

// False, with the reason in store.lastErrorText(), when the day could not be
// read. The gap of out.input is left at 0.
bool readAllocationDay(ScheduleStore &store, int day, AllocationDay &out);

// The plan's bars with the flights' days and times as they were read, so the
// store can refuse a flight that changed meanwhile.
QList<BarWithFlight> plannedBars(const AllocationPlan &plan, const AllocationDay &day);
