#include "session/plansession.h"

#include "db/database.h"
#include "db/planschema.h"
#include "db/planwatcher.h"
#include "session/historyentry.h"
#include "session/planstepcommand.h"

#include <QTimer>

namespace {

using Result = EditOutcome::Result;

EditOutcome done(QList<StoredChange> changes, int newId = 0)
{
    EditOutcome outcome;
    outcome.result = Result::Done;
    outcome.changes = std::move(changes);
    outcome.newId = newId;
    return outcome;
}

EditOutcome refused(Result result, QString reason)
{
    EditOutcome outcome;
    outcome.result = result;
    outcome.reason = std::move(reason);
    return outcome;
}

// The flight as a refusal names it.
QString flightName(const BarWithFlight &shown)
{
    const QString name = shown.flight.description.value_or(QString()).simplified();
    return name.isEmpty() ? QStringLiteral("the flight") : name;
}

QString flightName(const Bar &bar, const QString &description)
{
    BarWithFlight shown;
    shown.bar = bar;
    shown.flight.description = description;
    return flightName(shown);
}

// What the user is told when another program changed the rows a change
// expected: the same words an undo uses in that case.
EditOutcome changedMeanwhile(const QString &action, const QString &flight)
{
    return refused(Result::Changed,
                   QStringLiteral("The %1 of %2 was refused: %2 has been changed by another "
                                  "program meanwhile. The day is shown again as it is stored now.")
                       .arg(action, flight));
}

// The change an undo made: the step's own changes, last first, each from
// after back to before.
QList<StoredChange> reversed(const QList<StoredChange> &changes)
{
    QList<StoredChange> out;
    out.reserve(changes.size());
    for (auto it = changes.crbegin(); it != changes.crend(); ++it) {
        StoredChange change = *it;
        std::swap(change.barBefore, change.barAfter);
        std::swap(change.flightBefore, change.flightAfter);
        std::swap(change.gateBefore, change.gateAfter);
        out.append(std::move(change));
    }
    return out;
}

} // namespace

PlanSession::PlanSession(Database &db, QObject *parent)
    : QObject(parent)
    , m_db(db)
    , m_store(db)
    , m_rows(db)
{
}

PlanSession::~PlanSession() = default;

void PlanSession::showDay(int day)
{
    show(day, Showing::Chosen);
}

void PlanSession::reloadDay()
{
    show(m_day, Showing::Afresh);
}

void PlanSession::show(int day, Showing why)
{
    // While the server is away the last day read stays on screen: reading
    // it again would only empty the schedule.
    if (why == Showing::Afresh && !connected()) {
        m_reloadPending = false;
        return;
    }
    m_day = day;
    m_reloadPending = false;
    // Watched before it is read, so a change committed meanwhile is not missed.
    if (m_watcher)
        m_watcher->watchDay(m_day);
    // The list's and the schedule's reads go to a server at once.
    m_store.readDayAhead(m_day);
    Q_EMIT dayShown(m_day, why);
}

void PlanSession::reloadDaySoon()
{
    if (m_reloadPending)
        return;
    m_reloadPending = true;
    QTimer::singleShot(0, this, [this] {
        if (m_reloadPending)
            reloadDay();
    });
}

bool PlanSession::connected() const
{
    return m_watcher ? m_watcher->connected() : !m_db.connectionLost();
}

QString PlanSession::readOnlyText() const
{
    if (!m_mayChange)
        return QStringLiteral("Read-only: this login may look at the plan but not change it.");
    if (!connected())
        return QStringLiteral("The connection to the plan's server is lost. The schedule stays as "
                              "it was, read-only, until the server is back. Reconnecting...");
    return {};
}

void PlanSession::startWatching()
{
    // A login without the right to change the plan sees it read-only; one
    // whose rights cannot be read is let try, and the plan refuses.
    bool mayChange = true;
    if (planschema::mayChange(m_db, mayChange))
        m_mayChange = mayChange;
    m_watcher = std::make_unique<PlanWatcher>(m_db);
    connect(m_watcher.get(), &PlanWatcher::dayChanged, this, &PlanSession::changedElsewhere);
    connect(m_watcher.get(), &PlanWatcher::connectedChanged, this,
            [this] { Q_EMIT editableChanged(editable()); });
    // Without the watcher the program still works; it just shows others'
    // changes at the next day switch.
    m_watcher->start();
    m_watcher->watchDay(m_day);
}

void PlanSession::refreshDay()
{
    if (!connected())
        return;
    if (m_watcher)
        m_watcher->watchDay(m_day);
    m_store.readDayAhead(m_day);
    Q_EMIT dayRefreshed(m_day);
}

std::optional<EditOutcome> PlanSession::refusedWhileReadOnly() const
{
    if (editable())
        return std::nullopt;
    return refused(Result::ReadOnly, readOnlyText());
}

EditOutcome PlanSession::failedWrite(EditOutcome outcome)
{
    if (outcome.result != Result::Failed || !m_db.connectionLost())
        return outcome;
    // Found by this write: the status line says so from now on, once.
    if (m_watcher)
        m_watcher->followConnection();
    return refused(Result::ReadOnly, readOnlyText());
}

EditOutcome PlanSession::placeFlight(const Bar &bar)
{
    if (auto readOnly = refusedWhileReadOnly())
        return *readOnly;
    int timeBarId = 0;
    StoredChange change;
    const auto result = m_store.placeFlight(bar, timeBarId, &change);
    if (result != ScheduleStore::WriteResult::Done) {
        std::optional<Flight> flight;
        const QString name = m_store.flight(bar.flightId, flight) && flight && flight->description
                                 ? flightName(bar, *flight->description)
                                 : QStringLiteral("the flight");
        if (result == ScheduleStore::WriteResult::RuleBroken)
            return ruleRefusal(bar.gateId, bar.flightId);
        return failedWrite(refusedWrite(result, QStringLiteral("placement"), name,
                                        QStringLiteral("The flight could not be placed on the "
                                                       "gate.")));
    }
    record(HistoryEntry::of(change));
    return done({change}, timeBarId);
}

EditOutcome PlanSession::moveBar(const BarWithFlight &shown, int gateId, int startTime, int endTime)
{
    if (auto readOnly = refusedWhileReadOnly())
        return *readOnly;
    StoredChange change;
    const auto result = m_store.moveBar(shown.bar, gateId, startTime, endTime, &change);
    if (result == ScheduleStore::WriteResult::RuleBroken)
        return ruleRefusal(gateId, shown.bar.flightId);
    if (result != ScheduleStore::WriteResult::Done) {
        const bool resize = endTime - startTime != shown.bar.endTime - shown.bar.startTime;
        return failedWrite(refusedWrite(
            result, resize ? QStringLiteral("resize") : QStringLiteral("move"), flightName(shown),
            QStringLiteral("The change to the bar could not be saved.")));
    }
    record(HistoryEntry::of(change));
    return done({change});
}

EditOutcome PlanSession::eraseBar(const BarWithFlight &shown)
{
    if (auto readOnly = refusedWhileReadOnly())
        return *readOnly;
    std::optional<StoredChange> change;
    const auto result = m_store.eraseBar(shown.bar, &change);
    if (result != ScheduleStore::WriteResult::Done)
        return failedWrite(refusedWrite(result, QStringLiteral("erase"), flightName(shown),
                                        QStringLiteral("The bar could not be erased.")));
    // A bar another program erased first leaves nothing to undo.
    if (!change)
        return done({});
    record(HistoryEntry::of(*change));
    return done({*change});
}

EditOutcome PlanSession::addFlight(const Flight &flight)
{
    if (auto readOnly = refusedWhileReadOnly())
        return *readOnly;
    int flightId = 0;
    StoredChange change;
    if (!m_store.insertFlight(flight, &flightId, &change)) {
        return failedWrite(
            refused(Result::Failed, QStringLiteral("The flight could not be saved.\n\n") +
                                        m_store.lastErrorText()));
    }
    record(HistoryEntry::of(change));
    return done({change}, flightId);
}

EditOutcome PlanSession::deleteFlight(int flightId)
{
    if (auto readOnly = refusedWhileReadOnly())
        return *readOnly;
    std::optional<StoredChange> change;
    const auto result = m_store.deleteFlight(flightId, &change);
    if (result == ScheduleStore::WriteResult::FlightTaken) {
        // Placed on a gate by another program since the list was shown; the
        // flight is still stored, with its name.
        std::optional<Flight> shown;
        if (!m_store.flight(flightId, shown))
            shown.reset();
        const QString name =
            flightName(Bar{}, shown ? shown->description.value_or(QString()) : QString());
        return changedMeanwhile(QStringLiteral("deletion"), name);
    }
    if (result != ScheduleStore::WriteResult::Done) {
        return failedWrite(
            refused(Result::Failed, QStringLiteral("The flight could not be deleted.\n\n") +
                                        m_store.lastErrorText()));
    }
    if (!change)
        return done({});
    record(HistoryEntry::of(*change));
    return done({*change});
}

EditOutcome PlanSession::applyAllocation(const QList<BarWithFlight> &bars)
{
    if (auto readOnly = refusedWhileReadOnly())
        return *readOnly;
    const PlanWrite write = m_store.placeFlights(bars);
    switch (write.result) {
    case PlanWrite::Result::Done:
        if (!write.changes.isEmpty())
            record(HistoryEntry::allocation(write.changes, m_day));
        return done(write.changes);
    case PlanWrite::Result::FlightChanged:
    case PlanWrite::Result::Conflict: {
        QString flight;
        for (const BarWithFlight &bar : bars) {
            if (bar.bar.flightId == write.flightId)
                flight = bar.flight.description.value_or(QString());
        }
        return refused(Result::Changed,
                       QStringLiteral("The proposal was not stored: flight ") + flight +
                           QStringLiteral(" or its gate was changed by another program "
                                          "meanwhile. Nothing was stored; the day is shown "
                                          "again as it is stored now."));
    }
    case PlanWrite::Result::RuleBroken: {
        // The rules of a gate were changed since the day was planned.
        int gateId = 0;
        for (const BarWithFlight &bar : bars) {
            if (bar.bar.flightId == write.flightId)
                gateId = bar.bar.gateId;
        }
        const EditOutcome rule = ruleRefusal(gateId, write.flightId);
        if (rule.result != Result::RuleBroken)
            return rule;
        return refused(Result::RuleBroken,
                       QStringLiteral("The proposal was not stored: ") + rule.reason +
                           QStringLiteral(" Nothing was stored; the day is shown again as it "
                                          "is stored now."));
    }
    case PlanWrite::Result::Failed:
        break;
    }
    return failedWrite(
        refused(Result::Failed,
                QStringLiteral("The proposal could not be stored.\n\n") + m_store.lastErrorText()));
}

EditOutcome PlanSession::addGate(const GateRow &gate)
{
    if (auto readOnly = refusedWhileReadOnly())
        return *readOnly;
    int gateId = 0;
    StoredChange change;
    if (m_store.addGate(gate, &gateId, &change) != ScheduleStore::WriteResult::Done) {
        return failedWrite(
            refused(Result::Failed,
                    QStringLiteral("The gate could not be added.\n\n") + m_store.lastErrorText()));
    }
    record(HistoryEntry::of(change, m_day));
    return done({change}, gateId);
}

EditOutcome PlanSession::changeGate(const GateRow &shown, const GateRow &wanted)
{
    if (auto readOnly = refusedWhileReadOnly())
        return *readOnly;
    StoredChange change;
    const auto result = m_store.changeGate(shown, wanted, &change);
    if (result == ScheduleStore::WriteResult::Changed ||
        result == ScheduleStore::WriteResult::Missing)
        return changedMeanwhile(QStringLiteral("change"), StoredChange::gateName(shown));
    if (result != ScheduleStore::WriteResult::Done) {
        return failedWrite(
            refused(Result::Failed, QStringLiteral("The gate could not be changed.\n\n") +
                                        m_store.lastErrorText()));
    }
    record(HistoryEntry::of(change, m_day));
    return done({change});
}

EditOutcome PlanSession::removeGate(const GateRow &shown)
{
    if (auto readOnly = refusedWhileReadOnly())
        return *readOnly;
    int bars = 0;
    std::optional<StoredChange> change;
    const auto result = m_store.removeGate(shown, bars, &change);
    const QString gate = StoredChange::gateName(shown);
    if (result == ScheduleStore::WriteResult::Conflict) {
        // Said before anything is written, so the planner knows what to move.
        const QString held =
            bars == 1 ? QStringLiteral("1 bar stands") : QStringLiteral("%1 bars stand").arg(bars);
        return refused(Result::Conflict, QStringLiteral("%1 cannot be removed: %2 on it.")
                                             .arg(gate.left(1).toUpper() + gate.mid(1), held));
    }
    if (result == ScheduleStore::WriteResult::Changed)
        return changedMeanwhile(QStringLiteral("removal"), gate);
    if (result != ScheduleStore::WriteResult::Done) {
        return failedWrite(
            refused(Result::Failed, QStringLiteral("The gate could not be removed.\n\n") +
                                        m_store.lastErrorText()));
    }
    // A gate another program removed first leaves nothing to undo.
    if (!change)
        return done({});
    record(HistoryEntry::of(*change, m_day));
    return done({*change});
}

EditOutcome PlanSession::undo()
{
    return takeStep(HistoryStore::Direction::Undo);
}

EditOutcome PlanSession::redo()
{
    return takeStep(HistoryStore::Direction::Redo);
}

const HistoryEntry &PlanSession::nextUndo() const
{
    return static_cast<const PlanStepCommand *>(m_undo.command(m_undo.index() - 1))->entry();
}

const HistoryEntry &PlanSession::nextRedo() const
{
    return static_cast<const PlanStepCommand *>(m_undo.command(m_undo.index()))->entry();
}

EditOutcome PlanSession::takeStep(HistoryStore::Direction direction)
{
    const bool undo = direction == HistoryStore::Direction::Undo;
    if (undo ? !m_undo.canUndo() : !m_undo.canRedo())
        return done({});
    if (auto readOnly = refusedWhileReadOnly())
        return *readOnly;
    // A copy: a step that cannot be applied any more leaves the stack below.
    const HistoryEntry entry = undo ? nextUndo() : nextRedo();
    // The step's own day, though the user did not choose it.
    if (entry.day != m_day)
        show(entry.day, Showing::Afresh);

    m_stepWrite = {};
    if (undo)
        m_undo.undo();
    else
        m_undo.redo();
    const HistoryWrite write = m_stepWrite;
    Q_EMIT stepsChanged();
    if (write.result == HistoryWrite::Result::Done)
        return done(undo ? reversed(entry.changes) : entry.changes);
    if (write.result == HistoryWrite::Result::Failed) {
        // Nothing was written and the step knows it: moving the stack back
        // writes nothing either, and the step can be tried again.
        if (undo)
            m_undo.redo();
        else
            m_undo.undo();
        Q_EMIT stepsChanged();
    }
    return failedWrite(refusedStep(entry, write, undo));
}

void PlanSession::record(HistoryEntry entry)
{
    m_undo.push(new PlanStepCommand(m_rows, m_stepWrite, std::move(entry)));
    Q_EMIT stepsChanged();
}

EditOutcome PlanSession::refusedWrite(ScheduleStore::WriteResult result, const QString &action,
                                      const QString &flight, const QString &failedText) const
{
    using W = ScheduleStore::WriteResult;
    switch (result) {
    case W::Conflict:
        // Another bar of the gate is stored there, though the screen did not
        // show it: the same refusal as for a bar on the screen.
        return refused(Result::Conflict, conflictText());
    case W::FlightMissing:
        // Deleted by another program: the flight has no name to give.
        return refused(Result::Missing, QStringLiteral("The flight is no longer in the database; "
                                                       "it may have been deleted."));
    case W::FlightTaken:
    case W::Missing:
    case W::Changed:
        // The rows are no longer as the screen showed them.
        return changedMeanwhile(action, flight);
    case W::RuleBroken: // explained by the request, which knows the gate
    case W::Done:
    case W::Failed:
        break;
    }
    return refused(Result::Failed, failedText + QStringLiteral("\n\n") + m_store.lastErrorText());
}

EditOutcome PlanSession::refusedStep(const HistoryEntry &entry, const HistoryWrite &write,
                                     bool undo)
{
    const QString what = undo ? QStringLiteral("undo") : QStringLiteral("redo");
    if (write.result == HistoryWrite::Result::Failed) {
        // The database itself refused (for example locked by another
        // program): nothing was changed, and the step can be tried again.
        return refused(
            Result::Failed,
            QStringLiteral("The %1 of %2 could not be saved.\n\n").arg(what, entry.name) +
                m_rows.lastErrorText());
    }
    const StoredChange refusedChange = entry.changes.value(write.refusedChange);
    QString flight = refusedChange.flightDescription().simplified();
    if (flight.isEmpty())
        flight = entry.name;
    const QString takenOff =
        QStringLiteral(" The step is taken off the %1 list, and the day is shown again as it is "
                       "stored now.")
            .arg(what);
    if (write.result == HistoryWrite::Result::RuleBroken) {
        // The bar goes back onto a gate whose rules were changed since.
        const auto &bar = undo ? refusedChange.barBefore : refusedChange.barAfter;
        const EditOutcome rule = bar ? ruleRefusal(bar->bar.gateId, bar->bar.flightId)
                                     : refused(Result::RuleBroken, QString());
        if (rule.result != Result::RuleBroken)
            return rule;
        return refused(Result::RuleBroken,
                       QStringLiteral("The %1 of %2 was refused: ").arg(what, entry.name) +
                           rule.reason + takenOff);
    }
    const bool overlap = write.result == HistoryWrite::Result::Conflict;
    const QString why =
        overlap ? QStringLiteral("The %1 of %2 was refused: %3 would overlap another aircraft at "
                                 "its gate.")
                : QStringLiteral("The %1 of %2 was refused: %3 has been changed by another "
                                 "program meanwhile.");
    return refused(overlap ? Result::Conflict : Result::Changed,
                   why.arg(what, entry.name, flight) + takenOff);
}

EditOutcome PlanSession::ruleRefusal(int gateId, int flightId)
{
    QString why;
    if (!m_store.explainRuleBreak(gateId, flightId, why))
        return refused(Result::Failed, QStringLiteral("The gate's rules do not take the "
                                                      "flight.\n\n") +
                                           m_store.lastErrorText());
    return refused(Result::RuleBroken, why);
}
