#pragma once

#include <QDialog>

#include <QString>
#include <optional>

class MessageBoxes;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class PlanSession;

// Add a Flight: one new unscheduled flight on one of the fourteen days of
// the main window's day list, checked before it is stored. Below the
// designed controls, optional entries give what gate rules ask of the
// flight: its aircraft type, its size (else the type's) and its two kinds.
class frmFlight : public QDialog
{
    Q_OBJECT

public:
    frmFlight(int firstScheduleDate, PlanSession &session, MessageBoxes &messages,
              QWidget *parent = nullptr);

    // "7:00am", "12:00pm", "1:00pm": the time lists' entry texts.
    static QString TimeListText(int minute);

    // True when every entry is valid; otherwise shows the first problem,
    // moves the focus to its control and returns false.
    bool ValidateFlight();
    // Stores the flight; false (the user has been told) when the database
    // refused it.
    bool SaveFlight();

    // The day number of the saved flight; none until a flight has been saved.
    std::optional<int> savedDay() const { return m_savedDay; }
    // The saved flight's id; none until a flight has been saved.
    std::optional<int> savedFlightId() const { return m_savedFlightId; }

    static constexpr int kFirstTime = 420;  // 7:00am
    static constexpr int kLastTime = 1380;  // 11:00pm
    static constexpr int kMinimumStay = 10; // minutes between arrival and departure

protected:
    // Escape must not close the dialog; only Cancel and the close box do.
    void keyPressEvent(QKeyEvent *event) override;

private:
    void buildControls();
    // The entries gate rules read, after the designed ones in place and
    // in tab order.
    void buildRuleControls();
    void fillLists(int firstScheduleDate);
    void showEntryError(const QString &text);
    void onSave();
    QString notesAsTyped() const;

    PlanSession &m_session;
    MessageBoxes &m_messages;
    std::optional<int> m_savedDay;
    std::optional<int> m_savedFlightId;

    QComboBox *m_flightDate = nullptr;
    QLineEdit *m_description = nullptr;
    QComboBox *m_arrive = nullptr;
    QComboBox *m_depart = nullptr;
    QPlainTextEdit *m_notes = nullptr;
    QPushButton *m_cancel = nullptr;
    QPushButton *m_save = nullptr;
    QLineEdit *m_aircraft = nullptr;
    QLineEdit *m_size = nullptr;
    QComboBox *m_arrivalKind = nullptr;
    QComboBox *m_departureKind = nullptr;
};
