#include "flights/addflight.h"

#include "flights/flightlist.h"
#include "flights/frmflight.h"

std::optional<int> addFlight(QWidget *parent, int firstScheduleDate, int shownDay, FlightList &list,
                             ScheduleStore &store, MessageBoxes &messages)
{
    frmFlight dialog(firstScheduleDate, store, messages, parent);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    if (dialog.savedDay() == shownDay)
        list.LoadList(shownDay);
    return dialog.savedFlightId();
}
