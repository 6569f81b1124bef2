#pragma once

#include <optional>

class FlightList;
class MessageBoxes;
class QWidget;
class PlanSession;

// File > Flights: opens Add a Flight modally. A flight saved for shownDay,
// the day the main window shows, is listed at once; one for another day
// waits until that day is chosen. Gives the saved flight's id, if any.
std::optional<int> addFlight(QWidget *parent, int firstScheduleDate, int shownDay, FlightList &list,
                             PlanSession &session, MessageBoxes &messages);
