/*
 * Starts the main window on a logged copy of the sample and turns gates, minutes and keys into
 * rows, bars and pixels, so that a test can aim the mouse and then check the result. start() must
 * succeed first, because the other members use the window, the database copy and the EditLog table
 * it prepares. The lookups build on each other: a gate id gives a row, the row and a start minute
 * give a bar index, and these give captions, keys and points. Results can be read from two sides,
 * the view through shownBar() and the database through storedBar() and log().
 */
#include "scheduleeditfixture.h"

#include "app/frmmain.h"
#include "flights/flightlist.h"

#include <QAction>
#include <QDialog>
#include <QDrag>
#include <QTest>

namespace {

// Every row the program changes in the two edited tables is logged, so a
// test can tell how many writes an operation made, and which.
const QString kChangeLog =
    QStringLiteral("CREATE TABLE EditLog (What TEXT);"
                   "CREATE TRIGGER LogBarInsert AFTER INSERT ON TimeBars "
                   "BEGIN INSERT INTO EditLog VALUES ('insert bar'); END;"
                   "CREATE TRIGGER LogBarUpdate AFTER UPDATE ON TimeBars "
                   "BEGIN INSERT INTO EditLog VALUES ('update bar'); END;"
                   "CREATE TRIGGER LogBarDelete AFTER DELETE ON TimeBars "
                   "BEGIN INSERT INTO EditLog VALUES ('delete bar'); END;"
                   "CREATE TRIGGER LogFlightUpdate AFTER UPDATE ON Flights "
                   "BEGIN INSERT INTO EditLog VALUES ('update flight'); END;");

} // namespace

// QCOMPARE prints this text when two places differ. Qt Test frees it with delete[], so it has to
// come from QTest::toString().
char *toString(const BarPlace &p)
{
    return QTest::toString(QStringLiteral("gate %1, %2-%3").arg(p.gate).arg(p.start).arg(p.end));
}

bool Screen::start(const QString &moreSql)
{
    // The log table and its triggers go in before the window starts, so writes made during the
    // start are logged too and clearLog() has to drop them at the end.
    if (!folder.installSample() || !folder.runSql(kChangeLog + moreSql))
        return false;
    if (!MainWindowFixture::start(false))
        return false;
    // Presses on the list select a line but run no real drag: one would
    // wait for the mouse in a loop of its own.
    window->flights().setDragRunner([](QDrag &) {});
    boxes.clear();
    return clearLog();
}

QString Screen::log() const
{
    // The inner query puts the rows in rowid order, the order of the writes, before they are
    // joined. GROUP_CONCAT over no rows is NULL, which COALESCE turns into an empty text.
    return scalar(QStringLiteral("SELECT COALESCE(GROUP_CONCAT(What, ','), '') FROM "
                                 "(SELECT What FROM EditLog ORDER BY rowid)"))
        .toString();
}

bool Screen::clearLog() const
{
    return folder.runSql(QStringLiteral("DELETE FROM EditLog;"));
}

BarPlace Screen::storedBar(int timeBarId) const
{
    const QString where = QStringLiteral(" FROM TimeBars WHERE TimeBarID = %1").arg(timeBarId);
    return {count(QStringLiteral("SELECT GateID") + where),
            count(QStringLiteral("SELECT TimebarStartTime") + where),
            count(QStringLiteral("SELECT TimebarEndTime") + where)};
}

int Screen::barCount() const
{
    return count(QStringLiteral("SELECT COUNT(*) FROM TimeBars"));
}

int Screen::rowOfGate(int gateId) const
{
    // Heading rows are skipped, so that a heading's own data cannot pass for a gate id.
    for (int row = 0; row < view().itemCount(); ++row) {
        if (!view().ItemFlagA(row) && view().ItemData(row) == gateId)
            return row;
    }
    return -1;
}

int Screen::headingRow() const
{
    for (int row = 0; row < view().itemCount(); ++row) {
        if (view().ItemFlagA(row))
            return row;
    }
    return -1;
}

int Screen::barAt(int gateId, int start) const
{
    const int row = rowOfGate(gateId);
    for (int bar = 0; bar < view().timeBarCount(row); ++bar) {
        if (view().BarStartTime(row, bar) == start)
            return bar;
    }
    return -1;
}

int Screen::flashingStart(int gateId) const
{
    const int row = rowOfGate(gateId);
    for (int bar = 0; bar < view().timeBarCount(row); ++bar) {
        if (view().timeBarFlashing(row, bar))
            return view().BarStartTime(row, bar);
    }
    return -1;
}

QString Screen::captionAt(int gateId, int start) const
{
    return view().TimeBarText(rowOfGate(gateId), barAt(gateId, start));
}

QString Screen::keyAt(int gateId, int start) const
{
    return view().TimeBarKey(rowOfGate(gateId), barAt(gateId, start));
}

BarPlace Screen::shownBar(const QString &key) const
{
    // Searches all rows rather than one gate's, so a bar is found after a move to another gate as
    // well.
    for (int row = 0; row < view().itemCount(); ++row) {
        for (int bar = 0; bar < view().timeBarCount(row); ++bar) {
            if (view().TimeBarKey(row, bar) == key)
                return {view().ItemData(row), view().BarStartTime(row, bar),
                        view().BarEndTime(row, bar)};
        }
    }
    return {};
}

QPoint Screen::at(int row, int minute) const
{
    const QRect r = view().rowRect(row);
    return {qRound(view().xForTime(view().StartDate(), minute)), r.center().y()};
}

QPoint Screen::barMiddle(int gateId, int start) const
{
    return view().barRect(rowOfGate(gateId), barAt(gateId, start)).center();
}

QPoint Screen::barEnd(int gateId, int start, bool right) const
{
    const QRect r = view().barRect(rowOfGate(gateId), barAt(gateId, start));
    // QRect::right() is already the last pixel inside: a bar from x 100 with width 50 has right()
    // 149, so the points are 101 and 148.
    return {right ? r.right() - 1 : r.left() + 1, r.center().y()};
}

QStringList Screen::lines() const
{
    QStringList out;
    for (int i = 0; i < list().count(); ++i)
        out.append(list().item(i)->text());
    return out;
}

void Screen::eraseMode() const
{
    window->menuItem(QStringLiteral("mnuScheduleErase"))->trigger();
    // A failed QCOMPARE returns from this helper only; the calling test runs on unless it checks
    // for the failure itself.
    QCOMPARE(view().EditMode(), Orvalis::EraseMode);
}

ModalDriver::Act onPicker(std::function<void(frmSelectFlight &)> act)
{
    // A dialog other than the picker is rejected, so that its modal loop ends and the test does
    // not hang.
    return [act = std::move(act)](QDialog &dialog, int) {
        if (auto *picker = qobject_cast<frmSelectFlight *>(&dialog))
            act(*picker);
        else
            dialog.reject();
    };
}
