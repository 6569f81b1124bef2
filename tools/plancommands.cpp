#include "plancommands.h"

#include "changetext.h"

#include "db/changelog.h"
#include "db/database.h"
#include "db/planmaintenance.h"
#include "db/planschema.h"
#include "platform/clock.h"
#include "texts/daynumbers.h"

#include <QDate>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <optional>

namespace {

// The words for each problem a check finds: %1, %2 … are its values.
struct ProblemText
{
    PlanProblem::Kind kind;
    QString text;
    int dayValue = -1; // a value shown as a date
};

const QList<ProblemText> kProblemTexts = {
    {PlanProblem::Kind::Damage, QStringLiteral("damaged file: %1")},
    {PlanProblem::Kind::OverlappingBars, QStringLiteral("bars %1 and %2 of gate %3 overlap on %4"),
     3},
    {PlanProblem::Kind::FlightWithSeveralBars, QStringLiteral("flight %1 holds %2 bars")},
    {PlanProblem::Kind::BarOfMissingFlight,
     QStringLiteral("bar %1 belongs to flight %2, which does not exist")},
    {PlanProblem::Kind::BarLinkedElsewhere,
     QStringLiteral("bar %1 belongs to flight %2, which links to bar %3 instead")},
    {PlanProblem::Kind::LinkToMissingBar,
     QStringLiteral("flight %1 links to bar %2, which does not exist")},
};

QString dateText(const QVariant &day)
{
    if (day.isNull())
        return QStringLiteral("no day");
    return daynumbers::toDate(day.toInt()).toString(Qt::ISODate);
}

QString problemText(const PlanProblem &problem)
{
    for (const ProblemText &words : kProblemTexts) {
        if (words.kind != problem.kind)
            continue;
        QString text = words.text;
        for (qsizetype i = 0; i < problem.values.size(); ++i) {
            const QVariant &value = problem.values.at(i);
            text = text.arg(i == words.dayValue ? dateText(value) : value.toString());
        }
        return text;
    }
    return {};
}

class Command
{
public:
    Command(QString name, QTextStream &out, QTextStream &err)
        : m_name(std::move(name))
        , m_out(out)
        , m_err(err)
    {
    }

    PlanCommands::Exit fail(const QString &message, PlanCommands::Exit code)
    {
        m_err << QStringLiteral("veldor-admin %1: ").arg(m_name) << message << u'\n';
        return code;
    }

    PlanCommands::Exit badUsage(const QString &message)
    {
        m_err << QStringLiteral("veldor-admin %1: ").arg(m_name) << message
              << QStringLiteral("\n\n") << PlanCommands::usage(m_name);
        return PlanCommands::BadUsage;
    }

    // Opens an existing plan; a file must exist, since opening never creates.
    bool openExisting(Database &db, const QString &target)
    {
        if (!Database::isServerUri(target) && !QFileInfo(target).isFile()) {
            fail(QStringLiteral("no such file: %1").arg(target), PlanCommands::BadTarget);
            return false;
        }
        if (!db.open(target)) {
            fail(QStringLiteral("cannot open %1: %2").arg(target, db.lastErrorText()),
                 PlanCommands::BadTarget);
            return false;
        }
        return true;
    }

    PlanCommands::Exit init(const QStringList &args);
    PlanCommands::Exit copy(const QStringList &args);
    PlanCommands::Exit check(const QStringList &args);
    PlanCommands::Exit log(const QStringList &args);

private:
    QString m_name;
    QTextStream &m_out;
    QTextStream &m_err;
};

PlanCommands::Exit Command::init(const QStringList &args)
{
    if (args.size() != 1 || args.first().startsWith(QLatin1String("--")))
        return badUsage(QStringLiteral("give one target"));
    const QString &target = args.first();
    Database db;
    const bool opened = Database::isServerUri(target) ? db.open(target) : db.openNewFile(target);
    if (!opened)
        return fail(QStringLiteral("cannot open %1: %2").arg(target, db.lastErrorText()),
                    PlanCommands::BadTarget);
    if (!planschema::create(db)) {
        const QString reason = db.lastErrorText();
        db.close();
        if (!Database::isServerUri(target))
            QFile::remove(target);
        return fail(QStringLiteral("cannot set up a plan on %1: %2").arg(target, reason),
                    PlanCommands::Refused);
    }
    m_out << QStringLiteral("Set up an empty plan on %1.\n").arg(target);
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
    if (!openExisting(from, source))
        return PlanCommands::BadTarget;
    int sourceLayout = 0;
    if (!planschema::version(from, sourceLayout))
        return fail(QStringLiteral("cannot read %1: %2").arg(source, from.lastErrorText()),
                    PlanCommands::BadTarget);
    if (sourceLayout == 0)
        return fail(QStringLiteral("%1 holds no plan").arg(source), PlanCommands::BadTarget);

    Database to;
    const bool newFile = !Database::isServerUri(target) && !QFileInfo::exists(target);
    if (newFile) {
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
        int layout = 0;
        if (!planschema::version(to, layout) ||
            (layout == 0 ? !planschema::create(to) : !planschema::upgrade(to)))
            return fail(
                QStringLiteral("cannot set up a plan on %1: %2").arg(target, to.lastErrorText()),
                PlanCommands::BadTarget);
        bool empty = false;
        if (!planschema::isEmpty(to, empty))
            return fail(QStringLiteral("cannot read %1: %2").arg(target, to.lastErrorText()),
                        PlanCommands::BadTarget);
        if (!empty)
            return fail(QStringLiteral("%1 is not empty; nothing copied").arg(target),
                        PlanCommands::Refused);
    }

    PlanMaintenance maintenance(to);
    if (!maintenance.copyFrom(from, sourceLayout >= 2)) {
        const QString reason = maintenance.lastErrorText();
        to.close();
        if (newFile)
            QFile::remove(target);
        return fail(QStringLiteral("nothing copied: %1 (veldor-admin check %2 lists the plan's "
                                   "problems)")
                        .arg(reason, source),
                    PlanCommands::Refused);
    }
    m_out << QStringLiteral("Copied %1 to %2.\n").arg(source, target);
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
    if (!maintenance.check(problems))
        return fail(QStringLiteral("cannot read %1: %2").arg(target, maintenance.lastErrorText()),
                    PlanCommands::BadTarget);
    for (const PlanProblem &problem : problems)
        m_out << problemText(problem) << u'\n';
    const qsizetype findings = problems.size();
    if (findings > 0) {
        m_out << QStringLiteral("%1 problem(s) found.\n").arg(findings);
        return PlanCommands::Refused;
    }
    m_out << QStringLiteral("No problems found.\n");
    return PlanCommands::Done;
}

// What `log` was asked for.
struct LogOptions
{
    QString target;
    ChangeLogFilter filter;
    bool ids = false;
};

// Reads the value of an option given as "--name VALUE" or "--name=VALUE";
// false when it has none.
bool optionValue(const QStringList &args, qsizetype &i, const QString &name, QString &value)
{
    const QString &arg = args.at(i);
    if (arg.startsWith(name + u'=')) {
        value = arg.mid(name.size() + 1);
        return true;
    }
    if (i + 1 >= args.size())
        return false;
    value = args.at(++i);
    return true;
}

// The --since value as ChangedAt compares: a date, or a date and a time.
std::optional<QString> sinceOf(const QString &value)
{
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
        const QString name = arg.section(u'=', 0, 0);
        QString value;
        if (name == QLatin1String("--day")) {
            if (!optionValue(args, i, name, value))
                return badUsage(QStringLiteral("--day needs a date (YYYY-MM-DD)"));
            const QDate date = value == QLatin1String("today")
                                   ? SystemClock().today()
                                   : QDate::fromString(value, QStringLiteral("yyyy-MM-dd"));
            if (!date.isValid())
                return badUsage(QStringLiteral("bad date '%1': give the day as YYYY-MM-DD or today")
                                    .arg(value));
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
            if (!optionValue(args, i, name, value) || value.isEmpty())
                return badUsage(QStringLiteral("--flight needs the flight's text"));
            options.filter.flight = value;
        } else if (arg == QLatin1String("--ids")) {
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
        return fail(QStringLiteral("cannot read %1: %2").arg(target, db.lastErrorText()),
                    PlanCommands::BadTarget);
    QList<NamedChange> entries;
    if (layout >= 2 && !ChangeLog(db).readNamed(options.filter, entries))
        return fail(QStringLiteral("cannot read %1: %2").arg(target, db.lastErrorText()),
                    PlanCommands::BadTarget);
    for (const NamedChange &entry : entries)
        m_out << (options.ids ? changetext::withIds(entry.logged) : changetext::sentence(entry))
              << u'\n';
    if (entries.isEmpty())
        m_out << QStringLiteral("No changes logged.\n");
    return PlanCommands::Done;
}

} // namespace

bool PlanCommands::handles(const QString &command)
{
    return command == QLatin1String("init") || command == QLatin1String("copy") ||
           command == QLatin1String("check") || command == QLatin1String("log");
}

QString PlanCommands::usage(const QString &command)
{
    const QString targets = QStringLiteral(
        "A plan is a database file or a server database given as\n"
        "postgresql://[user@]host[:port]/dbname; the password comes from ~/.pgpass,\n"
        "PGPASSFILE or a service file, never from the command line.\n\n"
        "Exit status: 0 done, 1 refused or problems found, 2 wrong arguments,\n"
        "3 the plan cannot be opened, read or written.\n");
    if (command == QLatin1String("init"))
        return QStringLiteral("usage: veldor-admin init TARGET\n\n"
                              "Sets up an empty plan on an empty server database or in a new "
                              "file.\n\n") +
               targets;
    if (command == QLatin1String("copy"))
        return QStringLiteral(
                   "usage: veldor-admin copy FROM TO\n\n"
                   "Copies a whole plan, keys kept, in one transaction. TO must be a new file,\n"
                   "an empty server database or an empty plan; nothing is copied otherwise.\n\n") +
               targets;
    if (command == QLatin1String("check"))
        return QStringLiteral("usage: veldor-admin check TARGET\n\n"
                              "Lists overlapping bars of a gate, bars and flights that do not "
                              "link to\neach other, and damage to a file.\n\n") +
               targets;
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
    return c.log(arguments);
}
