#include "flights/addflight.h"

#include "flights/flightlist.h"
#include "flights/frmflight.h"

#include <QComboBox>

void AddFlight(QWidget *parent, int firstScheduleDate, QComboBox &daySelector, FlightList &list,
               ScheduleStore &store, MessageBoxes &messages)
{
    frmFlight dialog(firstScheduleDate, store, messages, parent);
    if (dialog.exec() != QDialog::Accepted)
        return;
    // The two day lists format a day the same way, so equal texts mean the
    // same day.
    if (dialog.savedDayText() == daySelector.currentText())
        list.LoadList();
}
