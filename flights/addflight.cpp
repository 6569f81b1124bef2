/*
 * Runs the flight dialog modally, reloads the list when the saved flight falls on the shown day,
 * and returns the id the dialog kept.
 */
#include "flights/addflight.h"

#include "flights/flightlist.h"
#include "flights/frmflight.h"

std::optional<int> addFlight(QWidget *parent, int firstScheduleDate, int shownDay, FlightList &list,
                             PlanSession &session, MessageBoxes &messages)
{
    frmFlight dialog(firstScheduleDate, session, messages, parent);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    if (dialog.savedDay() == shownDay)
        list.LoadList(shownDay);
    return dialog.savedFlightId();
}
