/*
 * Carries gates, flights and airline seasons between files and a plan, for three subcommands.
 * run() hands the arguments to a Command, whose method for the subcommand parses them, opens the
 * plan and works through a store: PlanFileStore for the CSV lists, SeasonStore for a season file.
 * An import reads or at least opens its input before it opens the plan, and an export reads all
 * its data before it writes a file. The store's result is then turned into a message and an exit
 * code. Failures are told on err, reports of success on out.
 */
#include "filecommands.h"

#include "db/database.h"
#include "db/planfilestore.h"
#include "db/planschema.h"
#include "db/seasonstore.h"
#include "planfiles/planfiles.h"
#include "platform/clock.h"
#include "texts/daynumbers.h"

#include <QDate>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <optional>

namespace {

// An import of a whole airport's day writes many rows in one transaction.
constexpr int kWholePlanStatementMs = 10 * 60 * 1000;

// The reason as a sentence, then what became of the import.
QString nothingImported(const QString &reason)
{
    // Adds the full stop only if the reason lacks one: "bad time" becomes "bad time. Nothing was
    // imported."
    return reason + (reason.endsWith(u'.') ? QString() : QStringLiteral(".")) +
           QStringLiteral(" Nothing was imported.");
}

// Serves import and export alike. When parse() succeeds there is a target, at least one of the two
// file names and, for an export with flights, a day.
struct Options
{
    QString target;
    QString gates;
    QString flights;
    // Set by export only. For import, parse() refuses --day as an unknown option, since each line
    // of a flight file names its own day.
    std::optional<int> day;
};

// The arguments one at a time: "--name value", "--name=value" or a word.
class Arguments
{
public:
    // Keeps a reference to args, so the list must outlive this object; a temporary list passed
    // here would be gone before the first next().
    explicit Arguments(const QStringList &args)
        : m_args(args)
    {
    }

    // Steps to the next argument; false after the last.
    bool next()
    {
        if (m_at >= m_args.size())
            return false;
        m_given = m_args.at(m_at++);
        const qsizetype equals = m_given.indexOf(u'=');
        // Only an argument that starts with "--" is split, so a path such as "a=b.mdb" stays one
        // word. "--day=2026-12-08" gives the name "--day" and the value "2026-12-08".
        m_hasValue = m_given.startsWith(QLatin1String("--")) && equals > 0;
        m_name = m_hasValue ? m_given.left(equals) : m_given;
        m_value = m_hasValue ? m_given.mid(equals + 1) : QString();
        return true;
    }
    // The option's name, or the word; and the argument as given.
    const QString &name() const { return m_name; }
    const QString &given() const { return m_given; }
    bool hasValue() const { return m_hasValue; }
    // The option's value, after its "=" or the next argument; false when
    // it has none or an empty one.
    bool takeValue(QString &value)
    {
        // The next argument is used up whatever it looks like, even if it starts with "--".
        // Setting m_hasValue makes a second call give the same value instead of taking one more
        // argument.
        if (!m_hasValue && m_at < m_args.size()) {
            m_value = m_args.at(m_at++);
            m_hasValue = true;
        }
        value = m_value;
        // An empty value counts as none, so "--gates=" is answered with "--gates needs a file
        // name".
        return m_hasValue && !m_value.isEmpty();
    }

private:
    const QStringList &m_args;
    qsizetype m_at = 0;
    QString m_given;
    QString m_name;
    QString m_value;
    // True at once for "--name=value", but for "--name value" only after takeValue() has run. The
    // --dry-run test relies on this to refuse "--dry-run=yes".
    bool m_hasValue = false;
};

// parseSeason() fills target and file last, from the two plain words in the order plan, season
// file; when it fails they stay empty.
struct SeasonOptions
{
    QString target;
    QString file;
    VisitOptions visits;
    bool dryRun = false;
};

std::optional<int> dayOf(const QString &text)
{
    const QDate date = QDate::fromString(text, QStringLiteral("yyyy-MM-dd"));
    return date.isValid() ? std::optional<int>(daynumbers::fromDate(date)) : std::nullopt;
}

// One run of one subcommand. The name goes into the messages and also steers parse(), which allows
// different options for import and export. The two streams are held by reference and must outlive
// the object.
class Command
{
public:
    Command(QString name, QTextStream &out, QTextStream &err)
        : m_name(std::move(name))
        , m_out(out)
        , m_err(err)
    {
    }

    // Hands code back unchanged, so a caller can tell the failure and leave in one return
    // statement. openPlan() and write() drop it: they answer with a bool, and their callers return
    // BadTarget themselves.
    FileCommands::Exit fail(const QString &message, FileCommands::Exit code)
    {
        m_err << QStringLiteral("veldor-admin %1: ").arg(m_name) << message << u'\n';
        return code;
    }

    FileCommands::Exit badUsage(const QString &message)
    {
        m_err << QStringLiteral("veldor-admin %1: ").arg(m_name) << message
              << QStringLiteral("\n\n") << FileCommands::usage(m_name);
        return FileCommands::BadUsage;
    }

    // Reads the arguments; false with the message given to badUsage().
    bool parse(const QStringList &args, Options &options, QString &error) const;
    // Static because it serves a single subcommand and needs nothing of the object, while parse()
    // has to look at m_name.
    static bool parseSeason(const QStringList &args, SeasonOptions &options, QString &error);

    // Opens the plan and brings it to this program's layout; false once the
    // failure is told.
    bool openPlan(Database &db, const QString &target);

    FileCommands::Exit importFiles(const QStringList &args);
    FileCommands::Exit exportFiles(const QStringList &args);
    FileCommands::Exit importSeason(const QStringList &args);

private:
    static QString shown(const QString &target) { return Database::displayTarget(target); }
    // Writes the file whole or not at all.
    bool write(const QString &path, const QByteArray &data);

    QString m_name;
    QTextStream &m_out;
    QTextStream &m_err;
};

// error must come in empty, because an empty error at the end is the sign of success. An option
// given twice keeps its last value.
bool Command::parse(const QStringList &args, Options &options, QString &error) const
{
    Arguments arguments(args);
    QString value;
    while (arguments.next()) {
        const QString &arg = arguments.name();
        const auto takeValue = [&]() { return arguments.takeValue(value); };
        if (arg == QLatin1String("--gates") || arg == QLatin1String("--flights")) {
            if (!takeValue()) {
                error = QStringLiteral("%1 needs a file name").arg(arg);
                return false;
            }
            (arg == QLatin1String("--gates") ? options.gates : options.flights) = value;
        } else if (arg == QLatin1String("--day") && m_name == QLatin1String("export")) {
            if (!takeValue()) {
                error = QStringLiteral("--day needs a date (YYYY-MM-DD)");
                return false;
            }
            const QDate date = value == QLatin1String("today")
                                   ? SystemClock().today()
                                   : QDate::fromString(value, QStringLiteral("yyyy-MM-dd"));
            if (!date.isValid()) {
                error =
                    QStringLiteral("bad date '%1': give the day as YYYY-MM-DD or today").arg(value);
                return false;
            }
            options.day = daynumbers::fromDate(date);
        } else if (arg.startsWith(u'-')) {
            error = QStringLiteral("unknown option '%1'").arg(arguments.given());
            return false;
        } else if (options.target.isEmpty()) {
            options.target = arg;
        } else {
            error = QStringLiteral("one plan only, not also '%1'").arg(arg);
            return false;
        }
    }
    // Only the first thing missing or at odds is told, and the order matters. The test for equal
    // names stands last because two empty names are equal too, and those have been caught above as
    // neither file given. With --gates alone the empty flights name differs from it and passes.
    if (options.target.isEmpty())
        error = QStringLiteral("which plan? give a database file or a server address");
    else if (options.gates.isEmpty() && options.flights.isEmpty())
        error = QStringLiteral("give --gates FILE, --flights FILE or both");
    else if (m_name == QLatin1String("export") && !options.flights.isEmpty() && !options.day)
        error = QStringLiteral("which day's flights? give --day YYYY-MM-DD");
    else if (m_name == QLatin1String("export") && options.flights.isEmpty() && options.day)
        error = QStringLiteral("--day goes with --flights FILE");
    else if (options.gates == options.flights)
        error = QStringLiteral("the gates and the flights are two files");
    return error.isEmpty();
}

bool Command::parseSeason(const QStringList &args, SeasonOptions &options, QString &error)
{
    QStringList positional;
    Arguments arguments(args);
    QString value;
    // Stops at the first error, so that message is the one shown. It also means error is empty
    // when an option is reached, which takeValue() below relies on for its answer.
    while (error.isEmpty() && arguments.next()) {
        const QString &arg = arguments.name();
        const auto takeValue = [&](const QString &what) {
            if (!arguments.takeValue(value))
                error = QStringLiteral("%1 needs %2").arg(arg, what);
            return error.isEmpty();
        };
        if (arg == QLatin1String("--station")) {
            if (takeValue(QStringLiteral("the station's three-letter code"))) {
                // Put into capitals before the check, so "osl" is checked and kept as "OSL", while
                // the message shows the code as typed.
                options.visits.station = value.toUpper();
                if (!ssim::isStationCode(options.visits.station))
                    error = QStringLiteral("bad station '%1': give its three-letter code, as "
                                           "the file has it")
                                .arg(value);
            }
        } else if (arg == QLatin1String("--from") || arg == QLatin1String("--to")) {
            if (takeValue(QStringLiteral("a date (YYYY-MM-DD)"))) {
                const std::optional<int> day = dayOf(value);
                // With a bad date the assignment that follows stores an empty day, but error is
                // set as well and ends the parse, so that day is not used.
                if (!day)
                    error = QStringLiteral("bad date '%1': give the day as YYYY-MM-DD").arg(value);
                (arg == QLatin1String("--from") ? options.visits.from : options.visits.to) = day;
            }
        } else if (arg == QLatin1String("--stay")) {
            if (takeValue(QStringLiteral("a number of minutes"))) {
                bool ok = false;
                options.visits.stayMinutes = value.toInt(&ok);
                // Both limits are allowed: 1 and 1440 pass, 0 and 1441 do not, and text that is no
                // whole number fails by ok.
                if (!ok || options.visits.stayMinutes < 1 || options.visits.stayMinutes > 1440)
                    error = QStringLiteral("bad stay '%1': give whole minutes from 1 to 1440")
                                .arg(value);
            }
        } else if (arg == QLatin1String("--domestic")) {
            if (takeValue(QStringLiteral("a list of stations (AAA,BBB,...)"))) {
                QSet<QString> stations;
                QString bad;
                // bad names the entry that was refused, so the message can point to it instead of
                // repeating the whole list.
                if (!ssim::stationsOf(value, stations, bad))
                    error = QStringLiteral("bad station '%1' in --domestic: give "
                                           "three-letter codes, separated by commas")
                                .arg(bad);
                options.visits.domestic = stations;
            }
        } else if (arg == QLatin1String("--dry-run") && !arguments.hasValue()) {
            options.dryRun = true;
        } else if (arg.startsWith(u'-')) {
            error = QStringLiteral("unknown option '%1'").arg(arguments.given());
        } else {
            // Sorted out after the loop, so the plan and the season file can stand before, between
            // or after the options; only their own order counts.
            positional.append(arg);
        }
    }
    // Keeps the message from the loop. Without this return, a bad --from could be replaced by a
    // complaint about a station that had not been read yet.
    if (!error.isEmpty())
        return false;
    // Past the first two tests, a size below 2 means a single word, which is taken as the plan, so
    // the season file is what is asked for. Equal --from and --to pass and give a range of one
    // day.
    if (positional.size() > 2)
        error = QStringLiteral("a plan and a season file only, not also '%1'").arg(positional[2]);
    else if (positional.isEmpty())
        error = QStringLiteral("which plan? give a database file or a server address");
    else if (positional.size() < 2)
        error = QStringLiteral("which season file? give it after the plan");
    else if (options.visits.station.isEmpty())
        error = QStringLiteral("which station? give --station and its three-letter code");
    else if (options.visits.from && options.visits.to && *options.visits.to < *options.visits.from)
        error = QStringLiteral("--to comes before --from");
    if (!error.isEmpty())
        return false;
    options.target = positional[0];
    options.file = positional[1];
    return true;
}

// Each step tells its own failure, in every case as BadTarget, so the callers only have to stop.
// The layout can be read only after open(), and must be known before upgrade().
bool Command::openPlan(Database &db, const QString &target)
{
    // A server address skips this test. The message can therefore print target as it stands, where
    // the later ones go through shown().
    if (!Database::isServerUri(target) && !QFileInfo(target).isFile()) {
        fail(QStringLiteral("no such file: %1").arg(target), FileCommands::BadTarget);
        return false;
    }
    // Ten minutes, or 600000 ms. It is set for every subcommand that opens a plan here, export and
    // dry runs included.
    db.setStatementTimeout(kWholePlanStatementMs);
    if (!db.open(target)) {
        fail(QStringLiteral("cannot open %1: %2").arg(shown(target), db.lastErrorText()),
             FileCommands::BadTarget);
        return false;
    }
    int layout = 0;
    if (!planschema::version(db, layout)) {
        fail(QStringLiteral("cannot read %1: %2").arg(shown(target), db.lastErrorText()),
             FileCommands::BadTarget);
        return false;
    }
    // A layout of 0 is a read that worked and found no plan, which is told apart from a failed
    // read. Refusing it here means upgrade() runs only on a database that already holds a plan.
    if (layout == 0) {
        fail(QStringLiteral("%1 holds no plan").arg(shown(target)), FileCommands::BadTarget);
        return false;
    }
    if (!planschema::upgrade(db)) {
        fail(QStringLiteral("cannot open %1: %2").arg(shown(target), db.lastErrorText()),
             FileCommands::BadTarget);
        return false;
    }
    return true;
}

bool Command::write(const QString &path, const QByteArray &data)
{
    // QSaveFile collects the data in a temporary file and puts it in the place of path on
    // commit(). After a failed open, a short write or a failed commit, a file that was at path
    // before is still there unchanged.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size() || !file.commit()) {
        fail(QStringLiteral("cannot write %1: %2").arg(path, file.errorString()),
             FileCommands::BadTarget);
        return false;
    }
    return true;
}

FileCommands::Exit Command::importFiles(const QStringList &args)
{
    Options options;
    QString error;
    if (!parse(args, options, error))
        return badUsage(error);
    // Both files are read and checked before the plan is opened.
    QList<GateLine> gates;
    QList<FlightLine> flights;
    // A file that was not given leaves its list empty. When loading fails, isReadable() picks the
    // code: a file that can be read has bad content and gives Refused, and one that is missing or
    // barred to the user gives BadUsage. This matches the exit statuses that usage() lists.
    if (!options.gates.isEmpty() && !planfiles::loadGates(options.gates, gates, error))
        return fail(nothingImported(error), QFileInfo(options.gates).isReadable()
                                                ? FileCommands::Refused
                                                : FileCommands::BadUsage);
    if (!options.flights.isEmpty() && !planfiles::loadFlights(options.flights, flights, error))
        return fail(nothingImported(error), QFileInfo(options.flights).isReadable()
                                                ? FileCommands::Refused
                                                : FileCommands::BadUsage);
    Database db;
    if (!openPlan(db, options.target))
        return FileCommands::BadTarget;
    PlanFileStore store(db);
    ImportCounts counts;
    switch (store.import(gates, flights, counts)) {
    case PlanFileStore::Result::Done:
        break;
    case PlanFileStore::Result::BadLine: {
        const ImportFault &fault = store.fault();
        // One call imports both files, so the fault has to say which of them it lies in before the
        // message can name the file beside the line.
        const QString &file =
            fault.file == ImportFault::File::Gates ? options.gates : options.flights;
        return fail(nothingImported(planfiles::faultText(file, fault.fault)),
                    FileCommands::Refused);
    }
    case PlanFileStore::Result::Stopped:
    case PlanFileStore::Result::Failed:
        return fail(QStringLiteral("nothing imported into %1: %2")
                        .arg(shown(options.target), store.lastErrorText()),
                    FileCommands::BadTarget);
    }
    // The two flags tell countsText() which files were given, as counts of 0 alone could also come
    // from a file that changed nothing.
    m_out << QStringLiteral("Imported into %1. ").arg(shown(options.target))
          << planfiles::countsText(counts, !options.gates.isEmpty(), !options.flights.isEmpty())
          << u'\n';
    return FileCommands::Done;
}

FileCommands::Exit Command::exportFiles(const QStringList &args)
{
    Options options;
    QString error;
    if (!parse(args, options, error))
        return badUsage(error);
    Database db;
    if (!openPlan(db, options.target))
        return FileCommands::BadTarget;
    PlanFileStore store(db);
    // Both are read before either is written: a plan that cannot be read
    // leaves no file half made.
    QList<GateLine> gates;
    QList<FlightLine> flights;
    int leftOut = 0;
    // *options.day needs no test here, because parse() refuses an export that has --flights but no
    // --day. A list that was not asked for is not read, since each && stops at the empty file
    // name.
    if ((!options.gates.isEmpty() && !store.gates(gates)) ||
        (!options.flights.isEmpty() && !store.flightsOfDay(*options.day, flights, leftOut)))
        return fail(
            QStringLiteral("cannot read %1: %2").arg(shown(options.target), store.lastErrorText()),
            FileCommands::BadTarget);
    // A file that was not asked for is not written, not even as an empty one.
    if (!options.gates.isEmpty()) {
        if (!write(options.gates, planfiles::writeGates(gates)))
            return FileCommands::BadTarget;
        m_out << QStringLiteral("Wrote %1 gates to %2.\n").arg(gates.size()).arg(options.gates);
    }
    if (!options.flights.isEmpty()) {
        if (!write(options.flights, planfiles::writeFlights(flights)))
            return FileCommands::BadTarget;
        m_out << QStringLiteral("Wrote %1 flights of %2 to %3.\n")
                     .arg(flights.size())
                     .arg(planfiles::dayText(*options.day), options.flights);
        // Flights left out are reported but do not count as a failure: the file is written with
        // the others and the exit code stays Done.
        if (leftOut > 0)
            m_out << QStringLiteral("Left out %1 flights without a text, an arrival time or a "
                                    "departure time, which a flight file cannot hold.\n")
                         .arg(leftOut);
    }
    return FileCommands::Done;
}

FileCommands::Exit Command::importSeason(const QStringList &args)
{
    SeasonOptions options;
    QString error;
    if (!parseSeason(args, options, error))
        return badUsage(error);
    // Only opened here; the store reads from it during import(). Opening it before the plan means
    // that a wrong file name ends with BadUsage and the plan is not opened at all.
    QFile file(options.file);
    if (!file.open(QIODevice::ReadOnly))
        return fail(QStringLiteral("cannot read %1: %2").arg(options.file, file.errorString()),
                    FileCommands::BadUsage);
    Database db;
    if (!openPlan(db, options.target))
        return FileCommands::BadTarget;
    SeasonStore store(db);
    SeasonReport report;
    // A dry run takes this same path and differs only by the flag handed to the store, so it needs
    // a plan that can be opened and it can be refused for a bad line just the same.
    switch (store.import(file, options.visits, options.dryRun, report)) {
    case SeasonStore::Result::Done:
        break;
    case SeasonStore::Result::BadFile:
        return fail(nothingImported(ssim::faultText(options.file, store.fault())),
                    FileCommands::Refused);
    case SeasonStore::Result::Stopped:
    case SeasonStore::Result::Failed:
        return fail(QStringLiteral("nothing imported into %1: %2")
                        .arg(shown(options.target), store.lastErrorText()),
                    FileCommands::BadTarget);
    }
    // Both texts take the file, the station and the plan in that order, so one arg() call serves
    // whichever is chosen.
    m_out << (options.dryRun ? QStringLiteral("A dry run of %1 for %2 against %3.\n")
                             : QStringLiteral("Imported %1 for %2 into %3.\n"))
                 .arg(options.file, options.visits.station, shown(options.target));
    for (const QString &line : season::reportLines(report, options.dryRun))
        m_out << line << u'\n';
    return FileCommands::Done;
}

} // namespace

// run() does not check the name itself: whatever is neither import nor import-ssim is carried out
// as export. A caller must therefore ask here first.
bool FileCommands::handles(const QString &command)
{
    return command == QLatin1String("import") || command == QLatin1String("export") ||
           command == QLatin1String("import-ssim");
}

// Any name other than import-ssim and import gets the text for export. The stay limits and exit
// numbers written here are also held in the code, so the two must be changed together.
QString FileCommands::usage(const QString &command)
{
    if (command == QLatin1String("import-ssim"))
        return QStringLiteral(
            "usage: veldor-admin import-ssim TARGET FILE --station XXX [--from YYYY-MM-DD]\n"
            "                   [--to YYYY-MM-DD] [--stay MINUTES] [--domestic LIST] "
            "[--dry-run]\n\n"
            "Brings an airline season file (SSIM Chapter 7) into the plan as the\n"
            "station's gate visits, each a flight waiting for a gate, for every date\n"
            "it operates from --from to --to (both included; the whole file without\n"
            "them). A leg that lands at XXX and goes on as the flight's next leg or as\n"
            "the onward flight it names is one visit from the arrival to the departure;\n"
            "a leg with no such partner stays --stay minutes (60 if not given). Times\n"
            "are the station's local times. --domestic AAA,BBB,... names the stations\n"
            "whose traffic is domestic; without it the traffic kinds stay blank.\n"
            "Positioning, test and training flights are left out and counted.\n\n"
            "A visit is known by its text and day, so importing the same file again\n"
            "changes nothing. A changed file moves the times of visits still waiting\n"
            "for a gate; a visit on a gate stays where it is and is listed, as are the\n"
            "flights an earlier import brought in on the season's days that the file no\n"
            "longer holds (they are kept). A bad line refuses the whole file with its\n"
            "line number: nothing is written. --dry-run reports what the import would\n"
            "do and writes nothing.\n\n"
            "Exit status: 0 done, 1 a bad line (nothing imported), 2 wrong arguments or a\n"
            "file that cannot be read, 3 the plan cannot be opened, read or written.\n");
    // Shared by import and export, which read and write the same two CSV formats; each puts its
    // own part in front of it.
    const QString formats = QStringLiteral(
        "The files are CSV (RFC 4180, UTF-8) with a header row; columns are found by\n"
        "name, in any order, and a blank field says nothing:\n"
        "  gates:   terminal,gate,min_size,max_size,arrivals,departures,buffer,contact\n"
        "  flights: flight,day,in,out,out_day,aircraft,size,arrival,departure,notes,\n"
        "           terminal,gate[,bar_in,bar_out]\n"
        "Sizes are code letters A to F; kinds D (domestic), I (international), a gate's\n"
        "also DI; days YYYY-MM-DD; times HH:MM; contact yes or no.\n\n"
        "A plan is a database file or a server database given as\n"
        "postgresql://[user@]host[:port]/dbname; the password comes from ~/.pgpass,\n"
        "PGPASSFILE or a service file, never from the command line.\n\n"
        "Exit status: 0 done, 1 a bad line (nothing imported), 2 wrong arguments or a\n"
        "file to import that cannot be read, 3 the plan cannot be opened, read or\n"
        "written, or a file cannot be written.\n");
    if (command == QLatin1String("import"))
        return QStringLiteral(
                   "usage: veldor-admin import TARGET [--gates FILE] [--flights FILE]\n\n"
                   "Brings a gate list, a day's flights or both into the plan, in one\n"
                   "transaction, gates first. A gate is known by terminal and name (upper and\n"
                   "lower case alike) and takes the file's rules; a flight is known by its\n"
                   "text, day and arrival time, so importing a file twice changes nothing.\n"
                   "A flight with a terminal and a gate is placed there, from in to out;\n"
                   "without them it waits unscheduled (one placed already keeps its bar).\n"
                   "A bad line (an unknown gate, a bad time, a departure before the arrival,\n"
                   "a size not A to F, a bar that overlaps another or that the gate's rules\n"
                   "refuse, a stay past midnight on a gate) refuses the whole import with its\n"
                   "line number: nothing is written.\n\n") +
               formats;
    return QStringLiteral(
               "usage: veldor-admin export TARGET [--gates FILE] [--flights FILE --day DATE]\n\n"
               "Writes the plan's gates with their rules, and the flights arriving on DATE\n"
               "(YYYY-MM-DD or today) with the gates they are placed on, as import reads\n"
               "them: a day exported and imported into an empty plan gives the same day.\n"
               "A bar moved off its flight's own times keeps them in bar_in and bar_out.\n"
               "Existing files are replaced.\n\n") +
           formats;
}

FileCommands::Exit FileCommands::run(const QString &command, const QStringList &arguments,
                                     QTextStream &out, QTextStream &err)
{
    // Looked for before any parsing, so --help wins wherever it stands, even among wrong
    // arguments, and no plan is opened. The usage goes to out because it was asked for; badUsage()
    // sends it to err.
    if (arguments.contains(QLatin1String("--help"))) {
        out << usage(command);
        return Done;
    }
    Command c(command, out, err);
    if (command == QLatin1String("import-ssim"))
        return c.importSeason(arguments);
    return command == QLatin1String("import") ? c.importFiles(arguments) : c.exportFiles(arguments);
}
