/*
 * Sets up, copies, checks and upgrades plans, prints their change log, and lets server logins in
 * or out. PlanCommands::run() answers --help itself; otherwise it makes one Command, which holds
 * the output streams, and calls the method for the word. Such a method checks its arguments before
 * it opens anything, then leaves the work to planschema, PlanMaintenance or ChangeLog and turns
 * the outcome into a message and an exit code. Results, the findings of a check among them, go to
 * out, and failures go to err. The free functions at the top only word the findings of a check.
 */
#include "plancommands.h"

#include "changetext.h"
#include "printabletext.h"

#include "db/changelog.h"
#include "db/database.h"
#include "db/planmaintenance.h"
#include "db/planschema.h"
#include "gaterules/gaterules.h"
#include "platform/clock.h"
#include "texts/clocktext.h"
#include "texts/daynumbers.h"

#include <QDate>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <optional>

namespace {

QString dateText(const QVariant &day)
{
    // Null has to be caught before the conversion: toInt() gives 0 for a null value, which would
    // then be printed as the date of day number 0.
    if (day.isNull())
        return QStringLiteral("no day");
    return daynumbers::toDate(day.toInt()).toString(Qt::ISODate);
}

// A stored minute as the schedule shows it, or as the number it is when it
// lies outside the day.
QString minuteText(const QVariant &minute)
{
    if (minute.isNull())
        return QStringLiteral("no time");
    const int value = minute.toInt();
    // Valid minutes run from 0 to 1439 (24 * 60 - 1). So 1439 is still shown as a clock time,
    // while 1440 prints as "minute 1440" and -5 as "minute -5", which keeps the wrong value
    // readable in the finding.
    if (value < 0 || value >= 24 * 60)
        return QStringLiteral("minute %1").arg(value);
    return clocktext::shortText(value);
}

// "bar 7 (SK 8026)": the bar by its number and its flight's text, where the
// flight has one.
QString barText(const QVariant &bar, const QVariant &flight)
{
    const QString number = QStringLiteral("bar %1").arg(bar.toString());
    if (flight.isNull())
        return number;
    // The flight's text comes out of the plan and may hold control characters; it is escaped so
    // that they are printed as text and do not act on the terminal.
    return number + QStringLiteral(" (") + printabletext::escaped(flight.toString()) + u')';
}

// A gate by its name, else by its number.
QString gateText(const QVariant &gate, const QVariant &name)
{
    // The name wins even when the number is known. With no name, gate 3 reads "gate 3", and only
    // when both are null does the text become "no gate".
    if (!name.isNull())
        return QStringLiteral("gate ") + printabletext::escaped(name.toString());
    return gate.isNull() ? QStringLiteral("no gate")
                         : QStringLiteral("gate %1").arg(gate.toString());
}

// A flight by its number, with its text in brackets where it has one: "flight 12 (SK 8026)", else
// "flight 12". The number is kept in both cases, since it is what finds the row.
QString flightText(const QVariant &flight, const QVariant &description)
{
    const QString number = QStringLiteral("flight %1").arg(flight.toString());
    if (description.isNull())
        return number;
    return number + QStringLiteral(" (") + printabletext::escaped(description.toString()) + u')';
}

// The problem in a planner's words, with the values PlanProblem lists for
// its kind.
QString problemText(const PlanProblem &problem)
{
    const QVariantList &v = problem.values;
    // Reads a value by position and gives a null QVariant past the end of the list, where
    // QList::at() must not be called. A short list therefore prints as "no day" or "no gate" and
    // the like. The positions used below have to match the order in which PlanProblem lists the
    // values for each kind.
    const auto at = [&v](qsizetype i) { return i < v.size() ? v.at(i) : QVariant(); };
    switch (problem.kind) {
    case PlanProblem::Kind::Damage:
        return QStringLiteral("damaged file: %1").arg(at(0).toString());
    case PlanProblem::Kind::OverlappingBars:
        // The four texts go into one arg() call, which fills the markers in a single pass. A gate
        // named "A%2" stays as it is; with chained calls the next one would replace the %2 inside
        // the name. Mind the positions too: the gate's name is value 4, after the day in value 3.
        return QStringLiteral("bars %1 and %2 of %3 overlap on %4")
            .arg(at(0).toString(), at(1).toString(), gateText(at(2), at(4)), dateText(at(3)));
    case PlanProblem::Kind::FlightWithSeveralBars:
        return QStringLiteral("%1 holds %2 bars").arg(flightText(at(0), at(2)), at(1).toString());
    case PlanProblem::Kind::BarOfMissingFlight:
        // Two cases share this kind: a null flight number means the bar names no flight, any other
        // number is one the bar names but no flight has.
        if (at(1).isNull())
            return QStringLiteral("bar %1 belongs to no flight").arg(at(0).toString());
        return QStringLiteral("bar %1 belongs to flight %2, which does not exist")
            .arg(at(0).toString(), at(1).toString());
    case PlanProblem::Kind::BarLinkedElsewhere:
        return QStringLiteral("bar %1 belongs to flight %2, which links to bar %3 instead")
            .arg(at(0).toString(), at(1).toString(), at(2).toString());
    case PlanProblem::Kind::LinkToMissingBar:
        return QStringLiteral("%1 links to bar %2, which does not exist")
            .arg(flightText(at(0), at(2)), at(1).toString());
    case PlanProblem::Kind::FlightWithoutLink:
        return QStringLiteral("%1 links to no bar, not even 0 for none")
            .arg(flightText(at(0), at(1)));
    case PlanProblem::Kind::BarWithoutGate:
        if (at(2).isNull())
            return QStringLiteral("%1 lies on no gate").arg(barText(at(0), at(1)));
        return QStringLiteral("%1 lies on gate %2, which does not exist")
            .arg(barText(at(0), at(1)), at(2).toString());
    case PlanProblem::Kind::BarWithoutDays:
        return QStringLiteral("%1 lacks its start or end day").arg(barText(at(0), at(1)));
    case PlanProblem::Kind::BarOverDays:
        return QStringLiteral("%1 starts on %2 and ends on %3, not on one day")
            .arg(barText(at(0), at(1)), dateText(at(2)), dateText(at(3)));
    case PlanProblem::Kind::BarWithoutTimes:
        return QStringLiteral("%1 lacks its start or end time").arg(barText(at(0), at(1)));
    case PlanProblem::Kind::BarNotForward:
        // Equal minutes get their own sentence, as "runs from 480 back to 480" would mislead. A
        // start and end of 480 give "starts and ends at", a start of 480 with an end of 450 gives
        // "runs from ... back to".
        if (at(4) == at(5))
            return QStringLiteral("%1 on %2 starts and ends at %3 on %4")
                .arg(barText(at(0), at(1)), gateText(at(2), at(3)), minuteText(at(4)),
                     dateText(at(6)));
        return QStringLiteral("%1 on %2 runs from %3 back to %4 on %5")
            .arg(barText(at(0), at(1)), gateText(at(2), at(3)), minuteText(at(4)),
                 minuteText(at(5)), dateText(at(6)));
    case PlanProblem::Kind::BarBreaksGateRule: {
        // The finding carries the gate's rules (values 5 to 8) and the flight's traits (values 9
        // to 12), not which rule is broken. Both are rebuilt here so that gaterules can be asked
        // again and word the reason. Null values become empty strings through toString().
        const GateRules gate{.minSize = at(5).toString(),
                             .maxSize = at(6).toString(),
                             .arrivals = at(7).toString(),
                             .departures = at(8).toString()};
        const FlightTraits flight{.aircraft = at(9).toString().trimmed(),
                                  .size = at(10).toString(),
                                  .arrivalKind = at(11).toString(),
                                  .departureKind = at(12).toString()};
        const std::optional<RuleBreak> broken = gaterules::breakOf(gate, flight);
        const QString gateName = at(3).isNull() ? at(2).toString() : at(3).toString();
        const QString flightName =
            at(1).isNull() ? QStringLiteral("its flight") : at(1).toString().simplified();
        // broken may be dereferenced only in the first branch. If the rules find no break in the
        // values given, the finding is still printed, with a general reason.
        const QString why =
            broken ? gaterules::refusalText(printabletext::escaped(gateName), gate,
                                            printabletext::escaped(flightName), flight, *broken)
                   : QStringLiteral("the gate's rules do not take its flight.");
        return QStringLiteral("%1 on %2 on %3: %4")
            .arg(barText(at(0), at(1)), gateText(at(2), at(3)), dateText(at(4)), why);
    }
    // The values do not come in the order of the sentence: 5 is the gap in minutes, 6 the gate's
    // buffer and 7 the number of the earlier bar. With 10, 15 and 7 the line reads "comes 10 min
    // after bar 7 ..., within the gate's buffer of 15 min".
    case PlanProblem::Kind::BarBreaksBuffer:
        return QStringLiteral("%1 on %2 comes %3 min after bar %4 on %5, within the gate's "
                              "buffer of %6 min")
            .arg(barText(at(0), at(1)), gateText(at(2), at(3)), at(5).toString(), at(7).toString(),
                 dateText(at(4)), at(6).toString());
    // This is where minuteText() meets values beyond the day: a bar from 1380 to 1500 shows its
    // start as a clock time and its end as "minute 1500".
    case PlanProblem::Kind::BarOutsideDay:
        return QStringLiteral("%1 on %2 runs from %3 to %4 on %5, outside its day")
            .arg(barText(at(0), at(1)), gateText(at(2), at(3)), minuteText(at(4)),
                 minuteText(at(5)), dateText(at(6)));
    }
    // Reached only if kind holds a value without a case above; the finding would then print as an
    // empty line. The switch has no default, so a compiler that checks enum switches can warn when
    // a new kind is added and not worded here.
    return {};
}

// A statement of these commands may read or write a whole plan, which takes
// longer than any edit of the program.
constexpr int kWholePlanStatementMs = 10 * 60 * 1000;

// One run of one command. It keeps references to the caller's streams, so it must not outlive
// them. The open... helpers print their own message when they return false; a caller then returns
// an exit code and adds no second message.
class Command
{
public:
    Command(QString name, QTextStream &out, QTextStream &err)
        : m_name(std::move(name))
        , m_out(out)
        , m_err(err)
    {
    }

    // Hands back the code it was given, so that a method can report a failure and leave in one
    // return statement.
    PlanCommands::Exit fail(const QString &message, PlanCommands::Exit code)
    {
        m_err << QStringLiteral("veldor-admin %1: ").arg(m_name) << message << u'\n';
        return code;
    }

    // For mistakes in the arguments: the message is followed by the usage of this command alone,
    // and the code is BadUsage in every case.
    PlanCommands::Exit badUsage(const QString &message)
    {
        m_err << QStringLiteral("veldor-admin %1: ").arg(m_name) << message
              << QStringLiteral("\n\n") << PlanCommands::usage(m_name);
        return PlanCommands::BadUsage;
    }

    // Opens an existing plan; a file must exist, since opening never creates.
    bool openExisting(Database &db, const QString &target)
    {
        // A server address is no path, so the file test is skipped for it. isFile() is also false
        // for a directory, which is refused here before the database is asked to open it.
        if (!Database::isServerUri(target) && !QFileInfo(target).isFile()) {
            fail(QStringLiteral("no such file: %1").arg(target), PlanCommands::BadTarget);
            return false;
        }
        // Ten minutes: 10 * 60 * 1000 = 600000 ms. It is set before open(), as in init(), so that
        // the limit is in place by the time the first statement of the command runs.
        db.setStatementTimeout(kWholePlanStatementMs);
        if (!db.open(target)) {
            fail(QStringLiteral("cannot open %1: %2").arg(shown(target), db.lastErrorText()),
                 PlanCommands::BadTarget);
            return false;
        }
        return true;
    }

    // Opens a server plan of this program's layout, for letting logins in.
    bool openCurrentServerPlan(Database &db, const QString &target)
    {
        if (!openExisting(db, target))
            return false;
        int layout = 0;
        // The return value and the layout answer different questions: false means the plan could
        // not be read, while true with layout 0 means it was read and holds no plan.
        if (!planschema::version(db, layout)) {
            fail(QStringLiteral("cannot read %1: %2").arg(shown(target), db.lastErrorText()),
                 PlanCommands::BadTarget);
            return false;
        }
        if (layout != planschema::kVersion) {
            // In the longer message %1 stands twice, and the first arg() fills both places with
            // the target, so that the command to type is complete.
            fail(layout == 0
                     ? QStringLiteral("%1 holds no plan").arg(shown(target))
                     : QStringLiteral("the plan on %1 is of layout %2; bring it to layout %3 "
                                      "first with veldor-admin upgrade %1")
                           .arg(shown(target))
                           .arg(layout)
                           .arg(planschema::kVersion),
                 PlanCommands::Refused);
            return false;
        }
        return true;
    }

    // After a server plan is set up: who may now be let in, and how.
    void tellGroups(Database &db, const QString &target)
    {
        PlanMaintenance maintenance(db);
        QString planners;
        QString viewers;
        // This is only advice after work that is already done, so a plan in a file or a group name
        // that cannot be read ends it silently and leaves the command's exit code alone. The test
        // for a server comes first, so a file is never asked for groups.
        if (!db.isServerUri(target) || !maintenance.groupName(PlanRole::Planner, planners) ||
            !maintenance.groupName(PlanRole::Viewer, viewers))
            return;
        m_out << QStringLiteral("Planners log in as members of %1, viewers as members of %2: "
                                "veldor-admin grant %3 LOGIN --planner (or --viewer).\n")
                     .arg(planners, viewers, shown(target));
    }

    static QString shown(const QString &target) { return Database::displayTarget(target); }

    PlanCommands::Exit init(const QStringList &args);
    PlanCommands::Exit copy(const QStringList &args);
    PlanCommands::Exit check(const QStringList &args);
    PlanCommands::Exit log(const QStringList &args);
    PlanCommands::Exit upgrade(const QStringList &args);
    PlanCommands::Exit grant(const QStringList &args);
    PlanCommands::Exit revoke(const QStringList &args);

private:
    // Starts each message on err and picks the usage text that badUsage() prints.
    QString m_name;
    QTextStream &m_out;
    QTextStream &m_err;
};

PlanCommands::Exit Command::init(const QStringList &args)
{
    // A word that starts with "--" is refused because it would otherwise be taken as a target:
    // "init --force" would set up a plan in a file named "--force".
    if (args.size() != 1 || args.first().startsWith(QLatin1String("--")))
        return badUsage(QStringLiteral("give one target"));
    const QString &target = args.first();
    Database db;
    db.setStatementTimeout(kWholePlanStatementMs);
    // A server database has to exist already and is only opened, while a file is made here. The
    // removal after a failed set-up relies on that: it may delete the file because this run
    // created it.
    const bool opened = Database::isServerUri(target) ? db.open(target) : db.openNewFile(target);
    if (!opened)
        return fail(QStringLiteral("cannot open %1: %2").arg(shown(target), db.lastErrorText()),
                    PlanCommands::BadTarget);
    if (!planschema::create(db)) {
        // The reason is read before close(), so that the message does not depend on what closing
        // leaves in db. Closing in turn comes before the removal, as some platforms do not delete
        // a file that is still open.
        const QString reason = db.lastErrorText();
        db.close();
        if (!Database::isServerUri(target))
            QFile::remove(target);
        return fail(QStringLiteral("cannot set up a plan on %1: %2").arg(shown(target), reason),
                    PlanCommands::Refused);
    }
    m_out << QStringLiteral("Set up an empty plan on %1.\n").arg(shown(target));
    tellGroups(db, target);
    return PlanCommands::Done;
}

PlanCommands::Exit Command::copy(const QStringList &args)
{
    if (args.size() != 2 || args.at(0).startsWith(QLatin1String("--")) ||
        args.at(1).startsWith(QLatin1String("--")))
        return badUsage(QStringLiteral("give the plan to copy and where to copy it"));
    const QString &source = args.at(0);
    const QString &target = args.at(1);
    Database from;
    // The source is opened and its layout read before the target is touched, so a wrong source
    // neither creates a file nor sets up a plan on the target.
    if (!openExisting(from, source))
        return PlanCommands::BadTarget;
    int sourceLayout = 0;
    if (!planschema::version(from, sourceLayout))
        return fail(QStringLiteral("cannot read %1: %2").arg(shown(source), from.lastErrorText()),
                    PlanCommands::BadTarget);
    if (sourceLayout == 0)
        return fail(QStringLiteral("%1 holds no plan").arg(shown(source)), PlanCommands::BadTarget);

    Database to;
    // Decides two things: whether the target is created or must turn out empty, and whether a
    // failed copy deletes it. An existing directory does not count as a new file; it goes to
    // openExisting(), which refuses it.
    const bool newFile = !Database::isServerUri(target) && !QFileInfo::exists(target);
    if (newFile) {
        // create() runs only if the file was opened. After either failure the half-made file is
        // removed, so that the same command can be given again and finds no file in its way.
        if (!to.openNewFile(target) || !planschema::create(to)) {
            const QString reason = to.lastErrorText();
            to.close();
            QFile::remove(target);
            return fail(QStringLiteral("cannot create %1: %2").arg(target, reason),
                        PlanCommands::BadTarget);
        }
    } else {
        if (!openExisting(to, target))
            return PlanCommands::BadTarget;
        // A plan set up earlier gets its groups and rights again, in case
        // they went missing since.
        int layout = 0;
        // Layout 0 means nothing is set up yet, so create() runs alone. A plan that is there goes
        // through upgrade() and, if that succeeds, setUpAccess(). All this comes before the test
        // for emptiness, so isEmpty() and copyFrom() work on a target whose tables are in place.
        if (!planschema::version(to, layout) ||
            (layout == 0 ? !planschema::create(to)
                         : !planschema::upgrade(to) || !planschema::setUpAccess(to)))
            return fail(QStringLiteral("cannot set up a plan on %1: %2")
                            .arg(shown(target), to.lastErrorText()),
                        PlanCommands::BadTarget);
        bool empty = false;
        // isEmpty() returns whether the plan could be read and puts its answer into empty. The two
        // must not be mixed up: a failed read is BadTarget, a plan with rows in it is Refused.
        if (!planschema::isEmpty(to, empty))
            return fail(QStringLiteral("cannot read %1: %2").arg(shown(target), to.lastErrorText()),
                        PlanCommands::BadTarget);
        if (!empty)
            return fail(QStringLiteral("%1 is not empty; nothing copied").arg(shown(target)),
                        PlanCommands::Refused);
    }

    PlanMaintenance maintenance(to);
    // The same bound as in log(), which reads a change log only from layout 2 on. A source of
    // layout 1 passes false here, one of layout 2 or later passes true.
    if (!maintenance.copyFrom(from, sourceLayout >= 2)) {
        // Both facts are taken while the target is still open, since close() comes next and the
        // choice of message and exit code below depends on them.
        const QString reason = maintenance.lastErrorText();
        const bool lost = maintenance.connectionLost();
        to.close();
        // Only a file made by this run is deleted. An existing file or a server database stays,
        // since it was there before the command.
        if (newFile)
            QFile::remove(target);
        // A plan that broke off is no fault of the plan copied.
        if (lost)
            return fail(QStringLiteral("nothing copied: the connection to the server was lost "
                                       "(%1); copy again once the server answers")
                            .arg(reason),
                        PlanCommands::BadTarget);
        return fail(QStringLiteral("nothing copied: %1 (veldor-admin check %2 lists the plan's "
                                   "problems)")
                        .arg(reason, shown(source)),
                    PlanCommands::Refused);
    }
    m_out << QStringLiteral("Copied %1 to %2.\n").arg(shown(source), shown(target));
    tellGroups(to, target);
    return PlanCommands::Done;
}

PlanCommands::Exit Command::check(const QStringList &args)
{
    if (args.size() != 1 || args.first().startsWith(QLatin1String("--")))
        return badUsage(QStringLiteral("give one plan to check"));
    const QString &target = args.first();
    Database db;
    if (!openExisting(db, target))
        return PlanCommands::BadTarget;
    PlanMaintenance maintenance(db);
    QList<PlanProblem> problems;
    // The findings are gathered completely before the first one is printed, so a read that fails
    // gives an error and no partial list.
    if (!maintenance.check(problems))
        return fail(
            QStringLiteral("cannot read %1: %2").arg(shown(target), maintenance.lastErrorText()),
            PlanCommands::BadTarget);
    for (const PlanProblem &problem : problems)
        m_out << problemText(problem) << u'\n';
    const qsizetype findings = problems.size();
    // Findings give Refused although the check itself worked, so a script can tell a plan with
    // problems (status 1) from one without (0) and from one that could not be read (3).
    if (findings > 0) {
        m_out << QStringLiteral("%1 problem(s) found.\n").arg(findings);
        return PlanCommands::Refused;
    }
    m_out << QStringLiteral("No problems found.\n");
    return PlanCommands::Done;
}

PlanCommands::Exit Command::upgrade(const QStringList &args)
{
    if (args.size() != 1 || args.first().startsWith(QLatin1String("--")))
        return badUsage(QStringLiteral("give one plan to upgrade"));
    const QString &target = args.first();
    Database db;
    if (!openExisting(db, target))
        return PlanCommands::BadTarget;
    int layout = 0;
    if (!planschema::version(db, layout))
        return fail(QStringLiteral("cannot read %1: %2").arg(shown(target), db.lastErrorText()),
                    PlanCommands::BadTarget);
    if (layout == 0)
        return fail(QStringLiteral("%1 holds no plan").arg(shown(target)), PlanCommands::BadTarget);
    // Makes the command repeatable: a plan of this layout is left untouched, and the second run
    // ends with Done like the first.
    if (layout == planschema::kVersion) {
        m_out << QStringLiteral("The plan on %1 is of layout %2 already.\n")
                     .arg(shown(target))
                     .arg(layout);
        return PlanCommands::Done;
    }
    // The exit code separates two kinds of failure: a lost connection says nothing about the plan
    // and is BadTarget, any other failure is Refused. grant() and revoke() choose in the same way.
    if (!planschema::upgrade(db))
        return fail(QStringLiteral("cannot upgrade %1: %2").arg(shown(target), db.lastErrorText()),
                    db.connectionLost() ? PlanCommands::BadTarget : PlanCommands::Refused);
    // layout still holds the number read before the upgrade, which is why it can serve as the
    // "from" in this message.
    m_out << QStringLiteral("Brought the plan on %1 from layout %2 to layout %3.\n")
                 .arg(shown(target))
                 .arg(layout)
                 .arg(planschema::kVersion);
    tellGroups(db, target);
    return PlanCommands::Done;
}

PlanCommands::Exit Command::grant(const QStringList &args)
{
    // Options and plain words are sorted apart first, so the role may stand anywhere: "grant
    // --viewer TARGET LOGIN" means the same as with --viewer at the end. Among the plain words the
    // order counts: the plan, then the login.
    QStringList plain;
    std::optional<PlanRole> role;
    for (const QString &arg : args) {
        if (arg == QLatin1String("--planner") || arg == QLatin1String("--viewer")) {
            // role doubles as the mark that an option was seen. A second one is refused even if it
            // repeats the first, so "--planner --viewer" never lets the later word win.
            if (role)
                return badUsage(QStringLiteral("give --planner or --viewer, once"));
            role = arg == QLatin1String("--planner") ? PlanRole::Planner : PlanRole::Viewer;
        } else if (arg.startsWith(QLatin1String("--"))) {
            return badUsage(QStringLiteral("unexpected argument '%1'").arg(arg));
        } else {
            plain.append(arg);
        }
    }
    // The count is checked before at(0) and at(1), which need both words to be there, and role
    // before it is dereferenced below.
    if (plain.size() != 2 || !role)
        return badUsage(QStringLiteral("give the plan, the login and --planner or --viewer"));
    const QString &target = plain.at(0);
    const QString &login = plain.at(1);
    // Logins and groups exist only on a server. A plan in a file is turned down as wrong usage
    // before anything is opened.
    if (!Database::isServerUri(target))
        return badUsage(QStringLiteral("a plan file has no logins; give a plan on a server"));
    Database db;
    if (!openCurrentServerPlan(db, target))
        return db.isOpen() ? PlanCommands::Refused : PlanCommands::BadTarget;
    PlanMaintenance maintenance(db);
    QString group;
    if (!maintenance.grant(login, *role) || !maintenance.groupName(*role, group))
        return fail(QStringLiteral("%1 not let in: %2").arg(login, maintenance.lastErrorText()),
                    db.connectionLost() ? PlanCommands::BadTarget : PlanCommands::Refused);
    m_out << QStringLiteral("%1 is now a %2 of the plan on %3 (a member of %4).\n")
                 .arg(printabletext::escaped(login),
                      *role == PlanRole::Planner ? QStringLiteral("planner")
                                                 : QStringLiteral("viewer"),
                      shown(target), group);
    return PlanCommands::Done;
}

PlanCommands::Exit Command::revoke(const QStringList &args)
{
    // Both words are told apart by position alone. No role is asked for, because the login is
    // taken out of the planners and the viewers alike.
    if (args.size() != 2 || args.at(0).startsWith(QLatin1String("--")) ||
        args.at(1).startsWith(QLatin1String("--")))
        return badUsage(QStringLiteral("give the plan and the login"));
    const QString &target = args.at(0);
    const QString &login = args.at(1);
    if (!Database::isServerUri(target))
        return badUsage(QStringLiteral("a plan file has no logins; give a plan on a server"));
    Database db;
    if (!openCurrentServerPlan(db, target))
        return db.isOpen() ? PlanCommands::Refused : PlanCommands::BadTarget;
    PlanMaintenance maintenance(db);
    if (!maintenance.revoke(login))
        return fail(QStringLiteral("%1 not let out: %2").arg(login, maintenance.lastErrorText()),
                    db.connectionLost() ? PlanCommands::BadTarget : PlanCommands::Refused);
    m_out << QStringLiteral("%1 is no longer a planner or viewer of the plan on %2.\n")
                 .arg(printabletext::escaped(login), shown(target));
    return PlanCommands::Done;
}

// What `log` was asked for.
struct LogOptions
{
    // Empty until the plan's word is met. log() uses this to refuse a second plain word and, after
    // the loop, to notice that none was given.
    QString target;
    // Each filter option sets one field; a field whose option is not given keeps the default of
    // ChangeLogFilter.
    ChangeLogFilter filter;
    bool ids = false;
};

// Reads the value of an option given as "--name VALUE" or "--name=VALUE";
// false when it has none.
bool optionValue(const QStringList &args, qsizetype &i, const QString &name, QString &value)
{
    const QString &arg = args.at(i);
    // For "--day=2026-12-08" the name is "--day", five characters long, so mid(6) yields
    // "2026-12-08". Nothing after the "=" is not a missing value: it gives an empty one and true,
    // and the caller has to judge it.
    if (arg.startsWith(name + u'=')) {
        value = arg.mid(name.size() + 1);
        return true;
    }
    if (i + 1 >= args.size())
        return false;
    // Moves the caller's index onto the value, so that the loop in log() goes on behind it and
    // does not read the value as an argument of its own.
    value = args.at(++i);
    return true;
}

// The --since value as ChangedAt compares: a date, or a date and a time.
std::optional<QString> sinceOf(const QString &value)
{
    // Parsing only proves that the text is a real date or time; the text itself is returned
    // unchanged. Compared as text, a shorter value sorts before a longer one that begins with it,
    // so 2026-12-08 lets in an entry of 2026-12-08T09:14:03.120Z.
    if (QDate::fromString(value, QStringLiteral("yyyy-MM-dd")).isValid())
        return value;
    if (QDateTime::fromString(value, QStringLiteral("yyyy-MM-ddTHH:mm")).isValid())
        return value;
    return std::nullopt;
}

PlanCommands::Exit Command::log(const QStringList &args)
{
    LogOptions options;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString &arg = args.at(i);
        // Cuts at the first "=", so "--day=today" and "--day today" both give "--day". The plan is
        // taken from arg and not from name, so a target with "=" in it stays whole.
        const QString name = arg.section(u'=', 0, 0);
        QString value;
        if (name == QLatin1String("--day")) {
            if (!optionValue(args, i, name, value))
                return badUsage(QStringLiteral("--day needs a date (YYYY-MM-DD)"));
            // "today" is tried before the date pattern, which would reject it. An empty or
            // impossible date comes out of fromString() invalid and is refused below.
            const QDate date = value == QLatin1String("today")
                                   ? SystemClock().today()
                                   : QDate::fromString(value, QStringLiteral("yyyy-MM-dd"));
            if (!date.isValid())
                return badUsage(QStringLiteral("bad date '%1': give the day as YYYY-MM-DD or today")
                                    .arg(value));
            // The filter takes the day as a number, the form dateText() turns back into a date.
            // Given twice, --day keeps the later value.
            options.filter.day = daynumbers::fromDate(date);
        } else if (name == QLatin1String("--since")) {
            if (!optionValue(args, i, name, value))
                return badUsage(QStringLiteral("--since needs a time (YYYY-MM-DD[THH:MM])"));
            const std::optional<QString> since = sinceOf(value);
            if (!since)
                return badUsage(
                    QStringLiteral("bad time '%1': give it as YYYY-MM-DD or YYYY-MM-DDTHH:MM")
                        .arg(value));
            options.filter.since = *since;
        } else if (name == QLatin1String("--flight")) {
            // An empty text is refused by hand, since no parsing follows that would catch it, as
            // happens with "--day=" and "--since=".
            if (!optionValue(args, i, name, value) || value.isEmpty())
                return badUsage(QStringLiteral("--flight needs the flight's text"));
            options.filter.flight = value;
        } else if (arg == QLatin1String("--ids")) {
            // Compared with arg and not with name: --ids takes no value, so "--ids=1" falls
            // through to the next branch and is refused as unexpected.
            options.ids = true;
        } else if (arg.startsWith(QLatin1String("--")) || !options.target.isEmpty()) {
            return badUsage(QStringLiteral("unexpected argument '%1'").arg(arg));
        } else {
            options.target = arg;
        }
    }
    if (options.target.isEmpty())
        return badUsage(QStringLiteral("give the plan whose log to print"));
    const QString &target = options.target;
    Database db;
    if (!openExisting(db, target))
        return PlanCommands::BadTarget;
    int layout = 0;
    if (!planschema::version(db, layout))
        return fail(QStringLiteral("cannot read %1: %2").arg(shown(target), db.lastErrorText()),
                    PlanCommands::BadTarget);
    QList<NamedChange> entries;
    // Below layout 2 the log is not read at all; entries stays empty and the command ends with "No
    // changes logged." and Done.
    if (layout >= 2 && !ChangeLog(db).readNamed(options.filter, entries))
        return fail(QStringLiteral("cannot read %1: %2").arg(shown(target), db.lastErrorText()),
                    PlanCommands::BadTarget);
    // With --ids only the stored part of the entry is used, otherwise the whole entry with its
    // names. As the entries are read in full beforehand, a failed read prints none of them.
    for (const NamedChange &entry : entries)
        m_out << (options.ids ? changetext::withIds(entry.logged) : changetext::sentence(entry))
              << u'\n';
    // Also printed when the log has entries but the filter matches none; neither case counts as a
    // failure.
    if (entries.isEmpty())
        m_out << QStringLiteral("No changes logged.\n");
    return PlanCommands::Done;
}

} // namespace

bool PlanCommands::handles(const QString &command)
{
    // Built once, on the first call. A word added here needs its branch in run() and its text in
    // usage() as well, since both treat what they do not recognise as log.
    static const QStringList kCommands = {
        QStringLiteral("init"),   QStringLiteral("copy"),    QStringLiteral("check"),
        QStringLiteral("log"),    QStringLiteral("upgrade"), QStringLiteral("grant"),
        QStringLiteral("revoke"),
    };
    return kCommands.contains(command);
}

QString PlanCommands::usage(const QString &command)
{
    // Ends the help of each command below. The status numbers are written out by hand, so a change
    // to PlanCommands::Exit has to be made here too.
    const QString targets = QStringLiteral(
        "A plan is a database file or a server database given as\n"
        "postgresql://[user@]host[:port]/dbname; the password comes from ~/.pgpass,\n"
        "PGPASSFILE or a service file, never from the command line.\n\n"
        "Exit status: 0 done, 1 refused or problems found, 2 wrong arguments,\n"
        "3 the plan cannot be opened, read or written.\n");
    if (command == QLatin1String("init"))
        return QStringLiteral("usage: veldor-admin init TARGET\n\n"
                              "Sets up an empty plan on an empty server database or in a new "
                              "file.\nOn a server the login given owns the plan, and its "
                              "database: it makes the\nplan's two groups of logins, "
                              "DATABASE_planners and DATABASE_viewers,\nand lets nobody else "
                              "in.\n\n") +
               targets;
    if (command == QLatin1String("copy"))
        return QStringLiteral(
                   "usage: veldor-admin copy FROM TO\n\n"
                   "Copies a whole plan, keys kept, in one transaction. TO must be a new file,\n"
                   "an empty server database or an empty plan; nothing is copied otherwise.\n"
                   "Onto a server, the login given owns the plan, as with init.\n\n") +
               targets;
    if (command == QLatin1String("check"))
        return QStringLiteral("usage: veldor-admin check TARGET\n\n"
                              "Lists every row that breaks the plan's rules, stored before the "
                              "plan kept\nthem itself: overlapping bars of a gate, bars and "
                              "flights that do not link\nto each other, bars without a gate, "
                              "flight or day of their own, bars that\nrun backwards or past "
                              "their day; and damage to a file.\n\n") +
               targets;
    if (command == QLatin1String("upgrade"))
        return QStringLiteral(
                   "usage: veldor-admin upgrade TARGET\n\n"
                   "Brings a plan made by an earlier version of the program to this one's\n"
                   "layout, in one transaction; rows stored before stay as they are. A plan\n"
                   "on a server is its owner's to upgrade (the login that set it up); the\n"
                   "program opens an older plan as a planner only once it is done.\n\n") +
               targets;
    if (command == QLatin1String("grant"))
        return QStringLiteral(
                   "usage: veldor-admin grant TARGET LOGIN --planner|--viewer\n\n"
                   "Lets a login of the server into the plan on it: a planner reads and\n"
                   "changes the schedule, a viewer only reads it. The login must exist\n"
                   "(createuser --pwprompt LOGIN); it leaves the other group. Run by the\n"
                   "plan's owner.\n\n") +
               targets;
    if (command == QLatin1String("revoke"))
        return QStringLiteral("usage: veldor-admin revoke TARGET LOGIN\n\n"
                              "Takes a login out of the plan's planners and viewers: it may no "
                              "longer\nopen the plan. Run by the plan's owner.\n\n") +
               targets;
    // No test guards this text: it is the answer for log and for a word without a branch above.
    // The doubled backslash in \\x1b makes the help show those four characters, not the control
    // character they stand for.
    return QStringLiteral(
               "usage: veldor-admin log TARGET [--day YYYY-MM-DD] [--since YYYY-MM-DD[THH:MM]]\n"
               "                        [--flight TEXT] [--ids]\n\n"
               "Prints the plan's change log, oldest first, one change a line: when (UTC),\n"
               "who, and what, with the flight's text, the gates' names and the times:\n"
               "  2026-12-08T09:14:03.120Z anna@desk1 SK 8026 moved from A03 06:30a\u201307:40a\n"
               "  to A05 07:20a\u201308:30a on 2026-12-08\n"
               "A flight or gate deleted since is named by its number (\"flight 12\",\n"
               "\"gate 3\"). Control characters in the plan's texts are shown escaped (\\x1b).\n\n"
               "  --day DATE        only the changes to that day of the schedule (or today)\n"
               "  --since TIME      only the changes made at or after TIME, a date or a date\n"
               "                    and a time, in UTC as the log prints it\n"
               "  --flight TEXT     only the changes of the flight whose text is TEXT: the\n"
               "                    whole text, upper and lower case alike (\"sk 8026\" finds\n"
               "                    \"SK 8026\"); a flight deleted since has no text to match\n"
               "  --ids             the lines with the stored ids instead of the names\n\n") +
           targets;
}

PlanCommands::Exit PlanCommands::run(const QString &command, const QStringList &arguments,
                                     QTextStream &out, QTextStream &err)
{
    // --help wins wherever it stands and before any argument is checked or plan opened, so "init
    // plan.db --help" creates nothing.
    if (arguments.contains(QLatin1String("--help"))) {
        out << usage(command);
        return Done;
    }
    Command c(command, out, err);
    if (command == QLatin1String("init"))
        return c.init(arguments);
    if (command == QLatin1String("copy"))
        return c.copy(arguments);
    if (command == QLatin1String("check"))
        return c.check(arguments);
    if (command == QLatin1String("upgrade"))
        return c.upgrade(arguments);
    if (command == QLatin1String("grant"))
        return c.grant(arguments);
    if (command == QLatin1String("revoke"))
        return c.revoke(arguments);
    // What remains is log, provided the caller asked handles() first, as main() does.
    return c.log(arguments);
}
