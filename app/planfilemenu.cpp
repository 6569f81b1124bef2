/*
 * Moves gates and flights between the plan database and files the user picks. Both imports take
 * the same path: a file dialog, reading through a store under a progress bar, a switch on the
 * store's result, then a reload of the shown day and a summary. The export runs the other way,
 * reading the shown day from the store before it writes two CSV files. Each operation runs to its
 * end within one call and keeps nothing in the object, which holds only references to the window,
 * database, session and message boxes.
 */
#include "app/planfilemenu.h"

#include "app/seasonoptionsdialog.h"
#include "db/database.h"
#include "db/planfilestore.h"
#include "db/seasonstore.h"
#include "desktop/messageboxes.h"
#include "planfiles/planfiles.h"
#include "session/plansession.h"
#include "texts/daynumbers.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QProgressDialog>
#include <QSaveFile>

namespace {

// A short file is imported in a blink; a long one shows its progress once
// it takes a moment.
constexpr int kProgressAfterMs = 400;

// A season's summary lists this many flights of each kind in its box.
constexpr int kSummaryListLines = 10;

// The progress bar's steps; a season file's bytes are too many for an int.
constexpr int kProgressSteps = 1000;

// Ends the reason with one full stop before adding the second sentence: "Disk full" and "Disk
// full." both become "Disk full. Nothing was imported."
QString nothingImported(const QString &reason)
{
    return reason + (reason.endsWith(u'.') ? QString() : QStringLiteral(".")) +
           QStringLiteral(" Nothing was imported.");
}

// Drops the folders and joins what is left: two paths give "a.csv and b.csv", a single path just
// its file name.
QString names(const QStringList &paths)
{
    QStringList files;
    for (const QString &path : paths)
        files << QFileInfo(path).fileName();
    return files.join(QStringLiteral(" and "));
}

// An import's progress bar: shown once the import takes a moment, kept open
// to the end, cancellable.
void setUpProgress(QProgressDialog &progress, const QString &name, const QString &title,
                   const QString &text, int steps)
{
    progress.setObjectName(name);
    progress.setWindowTitle(title);
    progress.setLabelText(text);
    progress.setCancelButtonText(QStringLiteral("Cancel"));
    progress.setRange(0, steps);
    // Window modality blocks the main window during the import, and it also makes setValue process
    // events, which is how a click on Cancel gets noticed while the import loop is running.
    progress.setWindowModality(Qt::WindowModal);
    progress.setMinimumDuration(kProgressAfterMs);
    // Without this the dialog would close itself on reaching the last step, though the store may
    // still have work to finish. The callers therefore have to hide it themselves.
    progress.setAutoClose(false);
}

// Writes the whole file or leaves an existing one as it was: QSaveFile collects the data in a
// temporary file, and only commit puts that in place of the target. The conditions run in order,
// so a short write never reaches commit. Sets error only when it returns false.
bool writeWhole(const QString &path, const QByteArray &data, QString &error)
{
    QSaveFile file(path);
    if (file.open(QIODevice::WriteOnly) && file.write(data) == data.size() && file.commit())
        return true;
    error = QStringLiteral("Cannot write %1: %2")
                .arg(QDir::toNativeSeparators(path), file.errorString());
    return false;
}

} // namespace

// The window becomes the QObject parent and so deletes this object. The database, session and
// message boxes are borrowed and must stay alive as long as the menu commands can run.
PlanFileMenu::PlanFileMenu(QWidget &window, Database &db, PlanSession &session,
                           MessageBoxes &messages)
    : QObject(&window)
    , m_window(window)
    , m_db(db)
    , m_session(session)
    , m_messages(messages)
{
}

// Works in stages: sort the chosen files by kind, parse them fully into memory, and only then hand
// the lines to the store. A wrong choice or an unreadable file thus ends the import before the
// store is even created.
void PlanFileMenu::importFiles()
{
    QFileDialog dialog(&m_window, QStringLiteral("Import a Gate File, a Flight File or Both"));
    dialog.setObjectName(QStringLiteral("dlgImport"));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setFileMode(QFileDialog::ExistingFiles);
    dialog.setNameFilters({QStringLiteral("CSV files (*.csv)"), QStringLiteral("All files (*)")});
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;

    // The files are told apart by the columns their first lines name.
    QString gatesPath;
    QString flightsPath;
    for (const QString &path : dialog.selectedFiles()) {
        QFile file(path);
        // Only the first line is read here; the full parse comes later. A file that cannot be
        // opened is judged as if its first line were empty.
        const QByteArray head = file.open(QIODevice::ReadOnly) ? file.readLine() : QByteArray();
        const planfiles::Kind kind = planfiles::kindOf(head);
        // A reference to the path this file would fill. An unknown kind also lands on the flight
        // path, so the check below has to return before the slot is read or written.
        QString &slot = kind == planfiles::Kind::Gates ? gatesPath : flightsPath;
        if (kind == planfiles::Kind::Unknown) {
            m_messages.show(
                &m_window,
                nothingImported(QStringLiteral("%1 is neither a gate file nor a flight file: "
                                               "its first line must name the columns")
                                    .arg(QFileInfo(path).fileName())),
                importTitle());
            return;
        }
        // Each kind has one slot, which also limits the number of files: of three chosen, at least
        // one is unknown or meets a slot already taken.
        if (!slot.isEmpty()) {
            m_messages.show(
                &m_window,
                nothingImported(
                    QStringLiteral("Choose one gate file and one flight file at most; %1 and %2 "
                                   "are both %3 files")
                        .arg(QFileInfo(slot).fileName(), QFileInfo(path).fileName(),
                             kind == planfiles::Kind::Gates ? QStringLiteral("gate")
                                                            : QStringLiteral("flight"))),
                importTitle());
            return;
        }
        slot = path;
    }
    QList<GateLine> gates;
    QList<FlightLine> flights;
    QString error;
    // An empty path means that kind was not chosen; its list stays empty and the import goes on
    // with the other. If the gate file fails to load, the flight file is not read, so error holds
    // the first failure.
    if ((!gatesPath.isEmpty() && !planfiles::loadGates(gatesPath, gates, error)) ||
        (!flightsPath.isEmpty() && !planfiles::loadFlights(flightsPath, flights, error))) {
        m_messages.show(&m_window, nothingImported(error), importTitle());
        return;
    }

    // One step for each line of both files: 20 gates and 300 flights make a range of 0 to 320.
    const qsizetype total = gates.size() + flights.size();
    QProgressDialog progress(&m_window);
    setUpProgress(progress, QStringLiteral("dlgImportProgress"), importTitle(),
                  QStringLiteral("Importing %1...").arg(names(dialog.selectedFiles())), int(total));
    PlanFileStore store(m_db);
    ImportCounts counts;
    const PlanFileStore::Result result =
        store.import(gates, flights, counts, [&progress](qsizetype done, qsizetype) {
            // Setting the value comes before asking about Cancel, since it is setValue that lets
            // the click through. Returning false tells the store to stop.
            progress.setValue(int(done));
            return !progress.wasCanceled();
        });
    progress.reset();
    // Needed because automatic closing is off: reset alone would leave the dialog on the screen
    // behind the result message.
    progress.hide();

    switch (result) {
    case PlanFileStore::Result::Done:
        break;
    case PlanFileStore::Result::BadLine: {
        // The store knows lines, not file names, so the fault says which list it came from and the
        // matching path is chosen here for the message.
        const ImportFault &fault = store.fault();
        const QString &path = fault.file == ImportFault::File::Gates ? gatesPath : flightsPath;
        m_messages.show(&m_window, nothingImported(planfiles::faultText(path, fault.fault)),
                        importTitle());
        return;
    }
    case PlanFileStore::Result::Stopped:
        m_messages.show(&m_window,
                        QStringLiteral("The import was cancelled. Nothing was imported."),
                        importTitle());
        return;
    case PlanFileStore::Result::Failed:
        m_messages.show(&m_window, nothingImported(store.lastErrorText()), importTitle());
        return;
    }
    // The rows changed under the shown day and the list.
    m_session.reloadDay();
    m_messages.show(
        &m_window,
        QStringLiteral("Imported %1.\n\n%2")
            .arg(names(dialog.selectedFiles()),
                 planfiles::countsText(counts, !gatesPath.isEmpty(), !flightsPath.isEmpty())),
        importTitle());
}

// The shown day is read once, so the dialog title, the file name, the query and the final message
// all speak of the same day.
void PlanFileMenu::exportDay()
{
    const int day = m_session.shownDay();
    QFileDialog dialog(&m_window,
                       QStringLiteral("Export the Gates and the Flights of %1 to a Folder")
                           .arg(daynumbers::dayText(day)));
    dialog.setObjectName(QStringLiteral("dlgExport"));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    dialog.setFileMode(QFileDialog::Directory);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    const QDir folder(dialog.selectedFiles().first());
    const QString gatesName = QStringLiteral("gates.csv");
    const QString flightsName = QStringLiteral("flights-%1.csv").arg(planfiles::dayText(day));
    const QString gatesPath = folder.filePath(gatesName);
    const QString flightsPath = folder.filePath(flightsName);
    // One existing file is enough to ask, and the one question covers both names. Any answer but
    // Ok leaves before the database is read or the folder is touched.
    if ((QFileInfo::exists(gatesPath) || QFileInfo::exists(flightsPath)) &&
        m_messages.show(&m_window,
                        QStringLiteral("Replace %1 and %2 in %3?")
                            .arg(gatesName, flightsName, QDir::toNativeSeparators(folder.path())),
                        exportTitle(), MessageBoxes::Buttons::OkCancel) != MessageBoxes::Answer::Ok)
        return;

    PlanFileStore store(m_db);
    QList<GateLine> gates;
    QList<FlightLine> flights;
    int leftOut = 0;
    // Both lists are read before the first write, so a failed read leaves the files in the folder
    // as they were.
    if (!store.gates(gates) || !store.flightsOfDay(day, flights, leftOut)) {
        m_messages.show(&m_window,
                        QStringLiteral("Nothing was exported: %1").arg(store.lastErrorText()),
                        exportTitle());
        return;
    }
    QString error;
    // The gates go first, and the flights are not tried if that fails. The message about success
    // is reached only after both writes.
    if (!writeWhole(gatesPath, planfiles::writeGates(gates), error) ||
        !writeWhole(flightsPath, planfiles::writeFlights(flights), error)) {
        m_messages.show(&m_window, error, exportTitle());
        return;
    }
    // The folder goes in with the last arg call, together with the day and the file name, so a
    // percent sign with a digit in its path is not taken for a placeholder.
    QString text =
        QStringLiteral("Wrote %1 gates to %2 and %3 flights of %4 to %5 in %6.")
            .arg(gates.size())
            .arg(gatesName)
            .arg(flights.size())
            .arg(daynumbers::dayText(day), flightsName, QDir::toNativeSeparators(folder.path()));
    if (leftOut > 0)
        text += QStringLiteral("\n\n%1 flights without a description, an arrival time or a "
                               "departure time were left out: a flight file cannot hold them.")
                    .arg(leftOut);
    m_messages.show(&m_window, text, exportTitle());
}

// Both questions, the file and then the options, come before the file is opened, so cancelling
// either leaves no trace. Unlike the CSV import, the file is not parsed here first: the store
// reads it from the open device during the import.
void PlanFileMenu::importSchedule()
{
    QFileDialog files(&m_window, QStringLiteral("Import an Airline Season File"));
    files.setObjectName(QStringLiteral("dlgImportSchedule"));
    files.setOption(QFileDialog::DontUseNativeDialog);
    files.setFileMode(QFileDialog::ExistingFile);
    files.setNameFilters(
        {QStringLiteral("Season files (*.ssim *.txt *.dat)"), QStringLiteral("All files (*)")});
    if (files.exec() != QDialog::Accepted || files.selectedFiles().isEmpty())
        return;
    const QString path = files.selectedFiles().first();
    // The shown day is passed in along with the message boxes; the options are taken only after
    // the dialog was accepted.
    SeasonOptionsDialog asked(&m_window, m_session.shownDay(), m_messages);
    if (asked.exec() != QDialog::Accepted)
        return;
    const VisitOptions options = asked.options();

    // Has to stay open until the store's import returns, as the store reads from it directly.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        m_messages.show(
            &m_window,
            nothingImported(QStringLiteral("Cannot read %1: %2")
                                .arg(QDir::toNativeSeparators(path), file.errorString())),
            scheduleTitle());
        return;
    }
    QProgressDialog progress(&m_window);
    setUpProgress(
        progress, QStringLiteral("dlgImportScheduleProgress"), scheduleTitle(),
        QStringLiteral("Reading %1 for %2...").arg(QFileInfo(path).fileName(), options.station),
        kProgressSteps);
    SeasonStore store(m_db);
    SeasonReport report;
    const SeasonStore::Result result =
        store.import(file, options, false, report, [&progress](qint64 done, qint64 total) {
            // Scales bytes to the bar's thousand steps. Multiplying first, in 64 bits, keeps the
            // fraction: 3,000,000 of 12,000,000 bytes gives 250, where dividing first would give
            // 0. An empty file has a total of 0 and must not reach the division.
            progress.setValue(total > 0 ? int(done * kProgressSteps / total) : 0);
            return !progress.wasCanceled();
        });
    progress.reset();
    progress.hide();

    // Only Done goes on to the reload and the summary; the other results show their message and
    // return, leaving the shown day as it is.
    switch (result) {
    case SeasonStore::Result::Done:
        break;
    case SeasonStore::Result::BadFile:
        m_messages.show(&m_window, nothingImported(ssim::faultText(path, store.fault())),
                        scheduleTitle());
        return;
    case SeasonStore::Result::Stopped:
        m_messages.show(&m_window,
                        QStringLiteral("The import was cancelled. Nothing was imported."),
                        scheduleTitle());
        return;
    case SeasonStore::Result::Failed:
        m_messages.show(&m_window, nothingImported(store.lastErrorText()), scheduleTitle());
        return;
    }
    // The visits may fall on the shown day.
    m_session.reloadDay();
    m_messages.show(
        &m_window,
        QStringLiteral("Imported %1 for %2.\n\n%3")
            .arg(QFileInfo(path).fileName(), options.station,
                 season::reportLines(report, false, kSummaryListLines).join(QStringLiteral("\n"))),
        scheduleTitle());
}
