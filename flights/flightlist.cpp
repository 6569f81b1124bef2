/*
 * Fills a list widget with a day's unscheduled flights and turns the user's keys and mouse presses
 * on it into selection, deletion and drags. The three loading methods share fill(), which reads
 * the flights from the session's store, formats the lines and attaches the flight ids. Event
 * filters on the list and its viewport see input before the widget does, and a press may start a
 * drag that carries the selected id. m_quietSelection is set while the code itself changes lines,
 * so that those changes do not touch the Delete command. The widget, action, session and message
 * boxes are held by reference and must outlive the object.
 */
#include "flights/flightlist.h"

#include "desktop/fonts.h"
#include "desktop/messageboxes.h"
#include "session/plansession.h"
#include "texts/clocktext.h"
#include "texts/daynumbers.h"
#include "texts/numberforms.h"

#include <QAction>
#include <QDrag>
#include <QFontDatabase>
#include <QFontInfo>
#include <QIcon>
#include <QKeyEvent>
#include <QListWidget>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QScopedValueRollback>

namespace {

// Equal to the longest description the Add a Flight dialog accepts. formatLine() both cuts and
// pads to it, so the times start at the same column in each line.
constexpr int kDescriptionWidth = 10;
constexpr int kPictureSize = 32;

QString arrDep(const QString &arrival, const QString &departure)
{
    return QStringLiteral("Arr:") + arrival + QStringLiteral(" Dep:") + departure;
}

// Drawn when the aircraft picture is not available.
QPixmap plainAircraft()
{
    // The coordinates below are pixels in this 32 by 32 square and do not follow kPictureSize if
    // it changes.
    QPixmap picture(kPictureSize, kPictureSize);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(0, 0, 128), 1));
    painter.setBrush(Qt::white);
    // Fuselage from upper left to lower right, wings across it, tail fins.
    QPainterPath body;
    body.moveTo(4, 4);
    body.lineTo(28, 28);
    painter.setPen(QPen(QColor(0, 0, 128), 5, Qt::SolidLine, Qt::RoundCap));
    painter.drawPath(body);
    painter.setPen(QPen(QColor(0, 0, 128), 3, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(8, 24, 24, 8);
    painter.drawLine(3, 10, 10, 3);
    // Drawn last, over the wings: 2 pixels of white on the 5-pixel blue line leave a blue edge of
    // about 1.5 pixels on each side.
    painter.setPen(QPen(Qt::white, 2, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(6, 6, 26, 26);
    return picture;
}

} // namespace

FlightList::FlightList(QListWidget &list, QAction &deleteFlight, PlanSession &session,
                       MessageBoxes &messages, QWidget *messageParent)
    : m_list(list)
    , m_deleteFlight(deleteFlight)
    , m_session(session)
    , m_messages(messages)
    , m_messageParent(messageParent)
{
    m_list.setSelectionMode(QAbstractItemView::SingleSelection);
    // The view starts no drags of its own; they come from handlePress().
    m_list.setDragDropMode(QAbstractItemView::NoDragDrop);
    m_list.setFont(listFont());
    // Every line is one line of the same fixed-pitch font: the view need not
    // measure each of a busy day's thousands of lines.
    m_list.setUniformItemSizes(true);
    // Keys and focus changes arrive at the list itself, mouse presses at its viewport, so both
    // need the filter.
    m_list.installEventFilter(this);
    m_list.viewport()->installEventFilter(this);
    // Every way the user selects a line (mouse, arrows, Home, End, Page Up
    // or Down, typing) updates the command at once.
    connect(&m_list, &QListWidget::itemSelectionChanged, this, [this] {
        if (!m_quietSelection)
            updateDeleteEnabled();
    });
}

FlightList::~FlightList()
{
    // The widget must still exist here. The selection connection ends by itself, because this
    // object is its context.
    m_list.removeEventFilter(this);
    if (m_list.viewport())
        m_list.viewport()->removeEventFilter(this);
}

bool FlightList::LoadList(int day)
{
    return fill(day, true);
}

bool FlightList::reloadList(int day)
{
    return fill(day, false);
}

bool FlightList::refreshList(int day)
{
    // Taken before fill(), which clears the list and the selection with it.
    const std::optional<int> selected = selectedFlightId();
    if (!fill(day, false))
        return false;
    if (!selected)
        return true;
    for (int i = 0; i < m_list.count(); ++i) {
        if (flightIdAt(i) == selected) {
            // fill() has returned and lifted the quiet flag, so this selection updates the Delete
            // command through the signal.
            m_list.setCurrentRow(i);
            return true;
        }
    }
    updateDeleteEnabled(); // the selected flight is gone
    return true;
}

bool FlightList::fill(int day, bool tellWhenEmpty)
{
    // A reload selects nothing and leaves the command as it was.
    const QScopedValueRollback quiet(m_quietSelection, true);
    // Cleared before the read, so after a failure the list is empty rather than showing another
    // day's flights.
    m_list.clear();
    QList<Flight> flights;
    if (!m_session.store().unscheduledFlights(day, flights)) {
        m_messages.show(m_messageParent,
                        QStringLiteral("The unscheduled flights could not be read from the "
                                       "database.\n\n") +
                            m_session.store().lastErrorText());
        return false;
    }
    if (flights.isEmpty() && tellWhenEmpty) {
        m_messages.show(m_messageParent,
                        QStringLiteral("There were no unscheduled flights found for ") +
                            daynumbers::dayText(day));
    }
    for (const Flight &flight : flights) {
        auto *line = new QListWidgetItem(formatLine(flight.description.value_or(QString()),
                                                    flight.gateInTime, flight.gateOutTime));
        // The id travels with the line, so nothing has to be parsed back from its text.
        line->setData(Qt::UserRole, flight.flightId);
        m_list.addItem(line);
    }
    // Clears the current row along with the selection; the quiet flag is still set, so the Delete
    // command does not react.
    m_list.selectionModel()->clear();
    return true;
}

QString FlightList::ArrDepText(int arrival, int departure)
{
    return arrDep(clocktext::shortText(arrival), clocktext::shortText(departure));
}

// Built in one buffer: a busy day lists thousands of lines.
QString FlightList::formatLine(const QString &description, std::optional<int> arrival,
                               std::optional<int> departure)
{
    // The times take 21 characters: 4 for "Arr:", 6 for a time, 5 for " Dep:" and 6 for the second
    // time. The writes below do not check the end of the buffer, so compare any longer label or
    // time form with its 48.
    char times[48];
    char *out = times;
    const auto write = [&out](const char *text) {
        while (*text != '\0')
            *out++ = *text++;
    };
    const auto writeTime = [&](std::optional<int> minute) {
        // A time the row does not hold keeps the column's width.
        if (minute)
            out = clocktext::writeShort(out, *minute);
        else
            write("--:-- ");
    };
    write("Arr:");
    writeTime(arrival);
    write(" Dep:");
    writeTime(departure);
    QString line;
    line.reserve(kDescriptionWidth + (out - times));
    // A longer description (only possible in a database edited by other
    // means) is cut, so the times stay in their columns.
    line.append(QStringView(description).left(kDescriptionWidth));
    // Only pads, since the text was cut above: "AB12" gets six blanks.
    line.resize(kDescriptionWidth, QLatin1Char(' '));
    // The buffer has no terminating zero; its length is the distance out has moved.
    line.append(QLatin1StringView(times, out - times));
    return line;
}

// Tries Fixedsys, then the system's fixed font, then the first installed family that is
// fixed-pitch. QFontInfo reports the font really matched, not the one asked for, which is how a
// missing Fixedsys is noticed. With no fixed-pitch font installed at all, the system's choice is
// returned as it is.
QFont FlightList::listFont()
{
    const QFont font = designFont(QStringLiteral("Fixedsys"), 9);
    if (QFontInfo(font).fixedPitch())
        return font;
    QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    fixed.setPointSize(9);
    if (QFontInfo(fixed).fixedPitch())
        return fixed;
    for (const QString &family : QFontDatabase::families()) {
        if (QFontDatabase::isFixedPitch(family)) {
            QFont any(family, 9);
            any.setFixedPitch(true);
            return any;
        }
    }
    return fixed;
}

int FlightList::selectedIndex() const
{
    // Asks for the selection and not the current row, because a row can be current without being
    // selected.
    const QList<QListWidgetItem *> selected = m_list.selectedItems();
    return selected.isEmpty() ? -1 : m_list.row(selected.first());
}

std::optional<int> FlightList::selectedFlightId() const
{
    // Without a selection the index is -1, for which the list has no item, so the result is
    // nullopt.
    return flightIdAt(selectedIndex());
}

int FlightList::count() const
{
    return m_list.count();
}

QString FlightList::lineText(int index) const
{
    const QListWidgetItem *line = m_list.item(index);
    return line ? line->text() : QString();
}

std::optional<int> FlightList::flightIdAt(int index) const
{
    const QListWidgetItem *line = m_list.item(index);
    if (!line)
        return std::nullopt;
    bool ok = false;
    const int id = line->data(Qt::UserRole).toInt(&ok);
    return ok ? std::optional<int>(id) : std::nullopt;
}

void FlightList::removeLine(int index)
{
    if (index < 0 || index >= m_list.count())
        return;
    const QScopedValueRollback quiet(m_quietSelection, true);
    // takeItem() hands the item over to the caller, so it is deleted here. Qt may move the
    // selection to a neighbouring line, which the clear below undoes.
    delete m_list.takeItem(index);
    m_list.selectionModel()->clear();
}

bool FlightList::deleteSelectedFlight()
{
    const int index = selectedIndex();
    const std::optional<int> flightId = flightIdAt(index);
    // The command can be enabled with nothing selected, since handleKey() enables it on an arrow
    // key even in an empty list.
    if (!flightId)
        return false;
    if (m_messages.show(m_messageParent, QStringLiteral("Please Confirm Delete Flight ..."),
                        QStringLiteral("Confirm Delete"),
                        MessageBoxes::Buttons::OkCancel) != MessageBoxes::Answer::Ok)
        return false;
    const EditOutcome outcome = m_session.deleteFlight(*flightId);
    if (!outcome.done()) {
        // The shown day may no longer be what the plan holds.
        m_messages.show(m_messageParent, outcome.reason);
        // Comes after the message and replaces the lines with what the plan now holds.
        m_session.reloadDay();
        return false;
    }
    removeLine(index);
    return true;
}

QString FlightList::mimeType()
{
    return QStringLiteral("application/x-veldor-flight");
}

std::optional<int> FlightList::flightIdFrom(const QMimeData *data)
{
    // The counterpart of startDrag(): both must agree on the format name and on the id's Latin-1
    // text.
    if (!data || !data->hasFormat(mimeType()))
        return std::nullopt;
    return numberforms::parseKey(QString::fromLatin1(data->data(mimeType())));
}

QPixmap FlightList::dragPicture()
{
    const QIcon icon(QStringLiteral(":/pictures/aircraft.svg"));
    if (!icon.isNull()) {
        const QPixmap picture = icon.pixmap(kPictureSize, kPictureSize);
        // An icon can exist and still give no pixmap, for instance when its image format cannot be
        // read, so both are checked before falling back to the drawn aircraft.
        if (!picture.isNull())
            return picture;
    }
    return plainAircraft();
}

void FlightList::setDragRunner(DragRunner runner)
{
    // An empty runner brings back the default, QDrag::exec.
    m_dragRunner = std::move(runner);
}

bool FlightList::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == &m_list) {
        switch (event->type()) {
        case QEvent::FocusIn:
        case QEvent::FocusOut:
            updateDeleteEnabled();
            break;
        case QEvent::KeyPress:
            // True keeps the key from the list; false lets the list handle it as usual.
            return handleKey(static_cast<QKeyEvent *>(event));
        default:
            break;
        }
    } else if (watched == m_list.viewport() && event->type() == QEvent::MouseButtonPress) {
        // The press is not passed on, so handlePress() has to do the selecting itself. With the
        // default runner a whole drag may take place before it returns.
        handlePress(static_cast<QMouseEvent *>(event));
        return true;
    }
    return QObject::eventFilter(watched, event);
}

void FlightList::updateDeleteEnabled()
{
    m_deleteFlight.setEnabled(selectedIndex() >= 0);
}

bool FlightList::handleKey(QKeyEvent *event)
{
    if (event->key() != Qt::Key_Up && event->key() != Qt::Key_Down)
        return false;
    // Enabled before the key moves the selection, also in an empty list.
    m_deleteFlight.setEnabled(true);
    if (selectedIndex() < 0 && m_list.count() > 0) {
        // From no selection, either arrow selects the first line.
        m_list.setCurrentRow(0, QItemSelectionModel::ClearAndSelect);
        // The key ends here. If the list also handled it, Down would go straight on from the first
        // line to the second.
        return true;
    }
    return false;
}

void FlightList::handlePress(QMouseEvent *event)
{
    // The left button picks the line under the pointer; other buttons keep
    // the selection, and their drag carries the line selected before.
    if (event->button() == Qt::LeftButton) {
        // Below the last line there is no item, and the selection stays as it was.
        if (QListWidgetItem *line = m_list.itemAt(event->position().toPoint()))
            m_list.setCurrentItem(line, QItemSelectionModel::ClearAndSelect);
    }
    // Needed even when the selection did not change, because an arrow key may have enabled the
    // command without one.
    updateDeleteEnabled();
    if (m_dragsFlights)
        startDrag();
}

void FlightList::startDrag()
{
    // The drag object may be deleted while it runs; the QPointer then turns null and the check at
    // the end skips it.
    QPointer<QDrag> drag = new QDrag(&m_list);
    auto *data = new QMimeData;
    const std::optional<int> flightId = selectedFlightId();
    // With no line selected the drag still runs, carrying the format with empty data.
    data->setData(mimeType(), flightId ? numberforms::plain(*flightId).toLatin1() : QByteArray());
    drag->setMimeData(data);
    const QPixmap picture = dragPicture();
    drag->setPixmap(picture);
    drag->setHotSpot(QPoint(picture.width() / 2, picture.height() / 2));
    if (m_dragRunner)
        m_dragRunner(*drag);
    else
        drag->exec(Qt::MoveAction | Qt::CopyAction, Qt::MoveAction);
    if (drag)
        drag->deleteLater();
}
