#include "flights/addflight.h"

#include "flights/flightlist.h"
#include "flights/frmflight.h"

void addFlight(QWidget *parent, int firstScheduleDate, int shownDay, FlightList &list,
               ScheduleStore &store, MessageBoxes &messages)
{
    frmFlight dialog(firstScheduleDate, store, messages, parent);
    if (dialog.exec() != QDialog::Accepted)
        return;
    if (dialog.savedDay() == shownDay)
        list.LoadList(shownDay);
}
