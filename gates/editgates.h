#pragma once

class MessageBoxes;
class PlanSession;
class QWidget;

// Edit > Gates...: opens the Gates dialog modally; when a gate was added,
// changed or removed, the session shows the day afresh, so the schedule's
// rows follow (names, order, terminals). False when the gates could not be
// read (the user has been told).
bool editGates(QWidget *parent, PlanSession &session, MessageBoxes &messages);
