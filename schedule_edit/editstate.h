#pragma once

// What the editing handlers share while a drawn bar waits for its flight.
struct EditState
{
    // The drawn bar, valid only while PickingFlight is true: no other bar of
    // the schedule can change while the picker is open, so the numbers hold.
    int PendingBarRow = 0;
    int PendingBar = 0;
    // The flight picker is open; removing the drawn bar must then not touch
    // the database.
    bool PickingFlight = false;
};
