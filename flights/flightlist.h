#pragma once

#include <QObject>
#include <QString>
#include <functional>
#include <optional>

class MessageBoxes;
class QAction;
class QDrag;
class QFont;
class QKeyEvent;
class QListWidget;
class QMimeData;
class QMouseEvent;
class QPixmap;
class QWidget;
class PlanSession;

// The list of the chosen day's flights that have no bar yet, one fixed-column
// line per flight with its FlightID as item data. It keeps the Delete
// Selected Flight command's enabled state, deletes the selected flight, and
// is where a flight is dragged from onto the schedule.
class FlightList : public QObject
{
    Q_OBJECT

public:
    FlightList(QListWidget &list, QAction &deleteFlight, PlanSession &session,
               MessageBoxes &messages, QWidget *messageParent);
    ~FlightList() override;

    // Fills the list with the unscheduled flights of a day, in order of
    // arrival; no line is selected afterwards. Tells the user when the day
    // has no unscheduled flight. False when the database could not be read.
    bool LoadList(int day);
    // Loads the day again after the user's own change (an undo, an applied
    // allocation): as LoadList, but an empty list is what the user did, not
    // news to be told.
    bool reloadList(int day);
    // Loads the day again after another program changed it: without the
    // note on an empty day, and with the selected flight still selected when
    // it is still listed.
    bool refreshList(int day);

    // Columns 11 to 31 of a line: "Arr:09:05a Dep:10:30a".
    static QString ArrDepText(int arrival, int departure);
    // A whole 31-character line. A description longer than ten characters is
    // cut to ten and a missing time shows as "--:--", so columns stay aligned.
    static QString formatLine(const QString &description, std::optional<int> arrival,
                              std::optional<int> departure);
    // A fixed-pitch font, whatever fonts are installed; the lines' columns
    // depend on it.
    static QFont listFont();

    // The selected line and its flight; -1 / nullopt when none is selected.
    int selectedIndex() const;
    std::optional<int> selectedFlightId() const;
    int count() const;
    QString lineText(int index) const;
    std::optional<int> flightIdAt(int index) const;
    // Removes one line; afterwards no line is selected.
    void removeLine(int index);

    // Asks for confirmation, then deletes the selected line's flight from the
    // database and removes exactly that line. Does nothing without a selection.
    // True when the flight was deleted.
    bool deleteSelectedFlight();

    // The drag of a flight onto the schedule carries this format; its data is
    // the flight id in plain form, empty when no line was selected.
    static QString mimeType();
    static std::optional<int> flightIdFrom(const QMimeData *data);
    // The picture shown while a flight is dragged.
    static QPixmap dragPicture();

    // Runs a drag that has been set up; by default QDrag::exec. Tests replace
    // it, since a real drag waits for the mouse in a loop of its own.
    using DragRunner = std::function<void(QDrag &)>;
    void setDragRunner(DragRunner runner);

    // Whether a press on a line starts dragging its flight; off while the
    // plan is read-only.
    void setDragsFlights(bool on) { m_dragsFlights = on; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool fill(int day, bool tellWhenEmpty);
    void updateDeleteEnabled();
    bool handleKey(QKeyEvent *event);
    void handlePress(QMouseEvent *event);
    void startDrag();

    QListWidget &m_list;
    QAction &m_deleteFlight;
    PlanSession &m_session;
    MessageBoxes &m_messages;
    QWidget *m_messageParent;
    DragRunner m_dragRunner;
    // Set while the program itself changes the lines: only the user's changes
    // of the selection update the Delete command.
    bool m_quietSelection = false;
    bool m_dragsFlights = true;
};
