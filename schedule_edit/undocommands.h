#pragma once

#include "db/historystore.h"

#include <QList>

class BarSetup;
class FlightList;
class MessageBoxes;
class Orvalis;
class PlanSession;
class QWidget;
struct EditOutcome;

// Edit > Undo and Edit > Redo as the window sees them: the session takes the
// next step back or makes it again, on the day it was made on, and the
// screen follows what the session says it stored. A refused step is named to
// the user and the day is shown afresh, so the screen shows what is stored.
class UndoCommands
{
public:
    UndoCommands(Orvalis &view, PlanSession &session, BarSetup &setup, FlightList &list,
                 MessageBoxes &messages, QWidget *parent);

    void undo();
    void redo();

private:
    void follow(const EditOutcome &outcome);
    // The screen after a stored undo or redo; false when it could not follow
    // (the day is then shown afresh).
    bool showStored(const QList<StoredChange> &changes);
    void removeShownBar(int timeBarId);
    bool showBar(const Bar &stored);

    Orvalis &m_view;
    PlanSession &m_session;
    BarSetup &m_setup;
    FlightList &m_list;
    MessageBoxes &m_messages;
    QWidget *m_parent;
};
