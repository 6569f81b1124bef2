/*
 * Loads before showing, so a failed read opens no dialog, and reloads the day once, after closing.
 */
#include "gates/editgates.h"

#include "gates/gatesdialog.h"
#include "session/plansession.h"

bool editGates(QWidget *parent, PlanSession &session, MessageBoxes &messages)
{
    GatesDialog dialog(session, messages, parent);
    if (!dialog.loadGates())
        return false;
    dialog.exec();
    if (dialog.gatesChanged())
        session.reloadDay();
    return true;
}
