/*
 * Plans gates for the flights of one day that have none, prints the proposal and, when asked,
 * stores it. run() leads: the arguments become an Options, the plan is opened and its layout
 * checked, the day is read, the allocator turns the day's input into an AllocationPlan, and that
 * is printed. Only with options.apply set does storePlan() then hand the bars to the store. One
 * Database and one ScheduleStore serve from opening to storing, and failureText() asks both of
 * them to word a failure. A step that fails ends the run with a message on err and its exit code.
 */
#include "allocatecommand.h"

#include "printabletext.h"

#include "allocation/gateallocator.h"
#include "db/allocationday.h"
#include "db/database.h"
#include "db/planschema.h"
#include "db/schedulestore.h"
#include "platform/clock.h"
#include "texts/clocktext.h"
#include "texts/daynumbers.h"

#include <QDate>
#include <QFileInfo>
#include <QHash>

namespace {

// Largest --gap in minutes, itself allowed: 1440, which is 24 hours, passes and 1441 is refused.
constexpr int kMaxGap = 1440;

struct Options
{
    // A file path or a server address; openPlan() tells them apart. While it is empty parse()
    // takes the next plain word as the target, and after that it refuses one.
    QString file;
    // A day number from daynumbers::fromDate(). Its 0 does not mark a missing day; parse() keeps
    // haveDay for that.
    int day = 0;
    int gap = 0;
    bool apply = false;
};

// Leaves options.day alone when it fails. A day outside the calendar, such as 2026-02-30, gives an
// invalid QDate and so the same error as text that is no date.
bool parseDay(const QString &value, Options &options, QString &error)
{
    // "today" spares a reader of the README looking up a day the sample
    // holds: its first start moves the flights on to begin today.
    const QDate date = value == QLatin1String("today")
                           ? SystemClock().today()
                           : QDate::fromString(value, QStringLiteral("yyyy-MM-dd"));
    if (!date.isValid()) {
        error = QStringLiteral("bad date '%1': give the day as YYYY-MM-DD or today").arg(value);
        return false;
    }
    options.day = daynumbers::fromDate(date);
    return true;
}

bool parseGap(const QString &value, Options &options, QString &error)
{
    bool ok = false;
    options.gap = value.toInt(&ok);
    // toInt() gives 0 for text that is no number, and 0 is a valid gap, so ok must be tested as
    // well as the range: "ten" fails by ok, "-5" and "1441" by the range.
    if (!ok || options.gap < 0 || options.gap > kMaxGap) {
        error =
            QStringLiteral("bad gap '%1': give whole minutes from 0 to %2").arg(value).arg(kMaxGap);
        return false;
    }
    return true;
}

// What is still missing once every argument is read; empty when nothing is.
QString missingArgument(const Options &options, bool haveDay)
{
    if (options.file.isEmpty())
        return QStringLiteral("which database file?");
    if (!haveDay)
        return QStringLiteral("which day? give --day YYYY-MM-DD");
    return {};
}

// Reads the arguments; on a mistake returns false with the message.
bool parse(const QStringList &args, Options &options, QString &error)
{
    bool haveDay = false;
    for (int i = 0; i < args.size(); ++i) {
        QString arg = args.at(i);
        QString value;
        bool hasValue = false;
        // Splits "--gap=30" at its first "=" into the name "--gap" and the value "30". The value
        // is cut out first, because shortening arg loses it.
        if (arg.startsWith(QLatin1String("--")) && arg.contains(QLatin1Char('='))) {
            value = arg.mid(arg.indexOf(QLatin1Char('=')) + 1);
            arg = arg.left(arg.indexOf(QLatin1Char('=')));
            hasValue = true;
        }
        // Gives the value found after "=", or else uses up the next argument whatever it looks
        // like: in "--gap -5" the "-5" reaches parseGap() and is refused there, not as an unknown
        // option. False only when nothing follows.
        const auto takeValue = [&]() {
            if (!hasValue && i + 1 < args.size()) {
                value = args.at(++i);
                hasValue = true;
            }
            return hasValue;
        };
        if (arg == QLatin1String("--day")) {
            // Set before the call: if no value follows, this text stands, and if parseDay()
            // refuses the value it puts its own in place. After a good value it is still there,
            // until the end of parse() overwrites it.
            error = QStringLiteral("--day needs a date (YYYY-MM-DD)");
            if (!takeValue() || !parseDay(value, options, error))
                return false;
            haveDay = true;
        } else if (arg == QLatin1String("--gap")) {
            error = QStringLiteral("--gap needs a number of minutes");
            if (!takeValue() || !parseGap(value, options, error))
                return false;
        } else if (arg == QLatin1String("--apply") && !hasValue) {
            // Only the bare option gets here; "--apply=yes" carries a value and falls to the
            // unknown options.
            options.apply = true;
        } else if (arg.startsWith(QLatin1Char('-'))) {
            error = QStringLiteral("unknown option '%1'").arg(args.at(i));
            return false;
        } else if (options.file.isEmpty()) {
            options.file = arg;
        } else {
            error = QStringLiteral("one database file only, not also '%1'").arg(arg);
            return false;
        }
    }
    // Replaces the text left over from a good --day or --gap, so that an empty error means
    // success. Without this a complete command line would be refused.
    error = missingArgument(options, haveDay);
    return error.isEmpty();
}

// Cuts nothing: a text longer than its column is printed whole and pushes the rest of its line to
// the right.
QString padded(const QString &text, int width)
{
    return text.leftJustified(width, QLatin1Char(' '));
}

using Exit = AllocateCommand::Exit;

// Says what went wrong, after the command's name, and gives the exit code.
Exit fail(QTextStream &err, const QString &message, Exit code)
{
    err << QStringLiteral("veldor-admin allocate: ") << message << QLatin1Char('\n');
    return code;
}

// Why a read or write of the plan failed: the server's silence or a lost
// connection in those words, since the engine's own message for them says
// little to a planner; else the engine's message.
QString failureText(const Database &db, const ScheduleStore &store)
{
    if (db.timedOut())
        return QStringLiteral("the server did not answer in time");
    if (db.connectionLost())
        return QStringLiteral("the connection to the server was lost");
    return store.lastErrorText();
}

// The plan as it is, without the first-start date shift, which is the
// program's: Done when it is open and laid out as this program lays it out.
Exit openPlan(const QString &target, Database &db, ScheduleStore &store, QTextStream &err)
{
    const QString shown = Database::displayTarget(target);
    if (!Database::isServerUri(target) && !QFileInfo(target).isFile())
        return fail(err, QStringLiteral("no such file: %1").arg(shown), AllocateCommand::BadFile);
    if (!db.open(target))
        return fail(err, QStringLiteral("cannot open %1: %2").arg(shown, db.lastErrorText()),
                    AllocateCommand::BadFile);
    // Comes before upgrade(), so a database without the plan's tables is refused and not upgraded.
    if (!store.checkSchema()) {
        // Only a plan that was read and lacks the tables is not one.
        if (db.timedOut() || db.connectionLost())
            return fail(err,
                        QStringLiteral("cannot read %1: %2").arg(shown, failureText(db, store)),
                        AllocateCommand::BadFile);
        return fail(err,
                    QStringLiteral("%1 is not a gate schedule database (%2)")
                        .arg(shown, store.lastErrorText()),
                    AllocateCommand::BadFile);
    }
    // Runs with or without --apply, since reading the day needs this program's layout as much as
    // storing does.
    if (!planschema::upgrade(db))
        return fail(err, QStringLiteral("cannot open %1: %2").arg(shown, failureText(db, store)),
                    AllocateCommand::BadFile);
    return AllocateCommand::Done;
}

// The flight's text as printed: escaped, like every plan text.
QString descriptionOf(const AllocationDay &day, int flightId)
{
    // value() gives a default entry for an id the day does not hold, and value_or() an empty text
    // for a flight without one, so callers need no test for either.
    return printabletext::escaped(day.flights.value(flightId).description.value_or(QString()));
}

// The plan holds ids only; the names come from the day it was made from. An empty list loses its
// title too, while the heading and the totals are printed in any case.
void printPlan(QTextStream &out, const Options &options, const AllocationDay &day,
               const AllocationPlan &plan)
{
    const qsizetype flightCount = day.input.flights.size();
    out << QStringLiteral("%1 (%2): %3 flights without a gate")
               .arg(daynumbers::toDate(options.day).toString(Qt::ISODate),
                    daynumbers::dayText(options.day))
               .arg(flightCount);
    if (options.gap > 0)
        out << QStringLiteral(", %1 minutes between bars").arg(options.gap);
    out << QLatin1Char('\n');
    if (!plan.placements.isEmpty())
        out << QStringLiteral("Proposed bars:\n");
    for (const Placement &p : plan.placements) {
        out << QStringLiteral("  ") << padded(descriptionOf(day, p.flightId), 10)
            << QStringLiteral("  gate ")
            << padded(printabletext::escaped(day.gateNames.value(p.gateId)), 8)
            << clocktext::shortText(p.start) << QLatin1Char('-') << clocktext::shortText(p.end)
            << QLatin1Char('\n');
    }
    if (!plan.unplaced.isEmpty())
        out << QStringLiteral("Not placed:\n");
    for (const UnplacedFlight &u : plan.unplaced) {
        out << QStringLiteral("  ") << padded(descriptionOf(day, u.flightId), 10)
            << QStringLiteral("  ") << u.reason << QLatin1Char('\n');
    }
    // With 8 bars for 10 flights, an upperBound of 9 and a minuteBound of 10 this reads "Placed 8
    // of 10; no plan can place more than 9", and the bracket says 10.
    out << QStringLiteral("Placed %1 of %2; no plan can place more than %3 (the count of free "
                          "gates at each minute alone would allow %4).\n")
               .arg(plan.placements.size())
               .arg(flightCount)
               .arg(plan.upperBound)
               .arg(plan.minuteBound);
}

// Stores the whole plan in one transaction, or nothing.
Exit storePlan(QTextStream &out, QTextStream &err, const Database &db, ScheduleStore &store,
               const AllocationDay &day, const AllocationPlan &plan)
{
    // Sends the printed plan on before the write starts, so that it comes ahead of a failure told
    // on err, which is a separate stream.
    out.flush();
    const PlanWrite write = store.placeFlights(plannedBars(plan, day));
    // Looked up in the day as read before planning, so a flight changed since is named as the
    // printed plan named it. After Done the name is not used.
    const QString flight = descriptionOf(day, write.flightId);
    switch (write.result) {
    case PlanWrite::Result::Done:
        out << QStringLiteral("Stored %1 bars.\n").arg(write.timeBarIds.size());
        return AllocateCommand::Done;
    case PlanWrite::Result::FlightChanged:
        return fail(err,
                    QStringLiteral("nothing stored: flight %1 was placed or changed meanwhile; "
                                   "plan again")
                        .arg(flight),
                    AllocateCommand::NotStored);
    case PlanWrite::Result::Conflict:
        return fail(err,
                    QStringLiteral("nothing stored: the bar of flight %1 would overlap a bar "
                                   "stored meanwhile; plan again")
                        .arg(flight),
                    AllocateCommand::NotStored);
    case PlanWrite::Result::RuleBroken:
        return fail(err,
                    QStringLiteral("nothing stored: the rules of the gate of flight %1 were "
                                   "changed meanwhile; plan again")
                        .arg(flight),
                    AllocateCommand::NotStored);
    // Leaves the switch for the shared ending, where failureText() gives the reason instead of a
    // flight.
    case PlanWrite::Result::Failed:
        break;
    }
    return fail(err, QStringLiteral("nothing stored: %1").arg(failureText(db, store)),
                AllocateCommand::NotStored);
}

} // namespace

QString AllocateCommand::usage()
{
    // The options, the default gap and the exit numbers repeat what parse(), Options and Exit
    // hold; a change there needs one here.
    return QStringLiteral(
        "usage: veldor-admin allocate TARGET --day YYYY-MM-DD|today [--gap MINUTES] [--apply]\n"
        "\n"
        "Proposes a gate for each flight of the day that has none, keeping clear of\n"
        "the bars already stored and to the gates' rules (sizes, traffic kinds and\n"
        "buffers), and prints the plan, the flights left over with the reason, and\n"
        "how many flights any plan could place at most.\n"
        "\n"
        "  TARGET          the plan: its database file (Data/VELDORData.mdb) or\n"
        "                  postgresql://[user@]host[:port]/dbname\n"
        "  --day DATE      the day to plan, YYYY-MM-DD or today\n"
        "  --gap MINUTES   least time between two bars of a gate (default 0); a gate\n"
        "                  whose buffer is longer keeps its buffer\n"
        "  --apply         store the proposed bars, all in one transaction\n"
        "\n"
        "Exit status: 0 done, 1 not stored, 2 wrong arguments, 3 the file cannot be\n"
        "used.\n");
}

AllocateCommand::Exit AllocateCommand::run(const QStringList &arguments, QTextStream &out,
                                           QTextStream &err)
{
    Options options;
    QString error;
    if (!parse(arguments, options, error)) {
        err << QStringLiteral("veldor-admin allocate: ") << error << QStringLiteral("\n\n")
            << usage();
        return BadUsage;
    }
    Database db;
    ScheduleStore store(db);
    if (const Exit opened = openPlan(options.file, db, store, err); opened != Done)
        return opened;

    AllocationDay day;
    if (!readAllocationDay(store, options.day, day))
        return fail(err,
                    QStringLiteral("cannot read %1: %2")
                        .arg(Database::displayTarget(options.file), failureText(db, store)),
                    BadFile);
    // Set after the read that fills day, so the read cannot put another value over it.
    day.input.gapMinutes = options.gap;
    const AllocationPlan plan = GateAllocator::allocate(day.input);
    printPlan(out, options, day, plan);
    // A proposal alone counts as done, even when flights were left without a gate; NotStored comes
    // only from storePlan().
    if (!options.apply)
        return Done;
    return storePlan(out, err, db, store, day, plan);
}
