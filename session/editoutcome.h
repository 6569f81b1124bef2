#pragma once

#include "db/historystore.h"

#include <QList>
#include <QString>

// What a request to the plan session came to: done, with the rows it
// changed, or refused, with what the user is told. A refused request
// changed nothing.
struct EditOutcome
{
    enum class Result {
        Done,
        Conflict,    // another bar of the gate already holds part of that time
        RuleBroken,  // the gate's size or kind rules do not take the flight
        FlightTaken, // the flight has a bar already (another program placed it)
        Missing,     // the bar is no longer stored
        Changed,     // another program changed or removed the rows meanwhile
        ReadOnly,    // the plan cannot be changed now: a viewer's login, or its server is away
        Failed       // the database refused; the engine's words are in reason
    };

    Result result = Result::Failed;
    // Refused: the whole message, in the program's words.
    QString reason;
    // Done: each changed row before and after, read inside the write's
    // transaction; for an undo, from how the step left them back to before.
    QList<StoredChange> changes;
    // Done: the new bar's key (a placement) or the new flight's id.
    int newId = 0;

    bool done() const { return result == Result::Done; }
    // The status line says it already: no message box.
    bool quiet() const { return result == Result::ReadOnly; }
};
