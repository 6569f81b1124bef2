#pragma once

#include <QString>

class BarSetup;
class EditFeedback;
class Orvalis;
class PlanSession;

// A stored bar moved to another time or gate, stretched or shortened with
// the mouse. The control reports one mouse operation with up to three
// events: TimeBarChanged (new times), TimeBarItemChanged (new row) and
// AfterTimeBarEdit. Each operation writes the database at most once.
class BarMover
{
public:
    BarMover(Orvalis &view, PlanSession &session, BarSetup &setup, EditFeedback &feedback);

    void Orvalis1_TimeBarChanged(int row, int bar, const QString &key, int startTime, int endTime);
    void Orvalis1_TimeBarItemChanged(int oldRow, int oldBar, int row, int bar);
    void Orvalis1_AfterTimeBarEdit();

private:
    // True when the bar may stay where the mouse put it; otherwise the user
    // has been told and the change is undone.
    bool acceptPlace(int row, int bar);
    void refuse(int row, int bar);
    // Writes the bar's new place; false when the database did not take it,
    // after the change has been undone and the day's reload asked for.
    bool write(const QString &key, int row, int bar, int startTime, int endTime);

    Orvalis &m_view;
    PlanSession &m_session;
    BarSetup &m_setup;
    EditFeedback &m_feedback;
    // A change of times was handled: the row change of the same mouse
    // operation was written with it (or refused with it).
    bool m_skipRowChange = false;
};
