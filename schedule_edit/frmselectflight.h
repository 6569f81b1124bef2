#pragma once

#include <QDialog>
#include <functional>

class FlightList;
class QLabel;
class QListWidget;
class QPushButton;

// The flight picker "Please select a flight": offers the main window's list
// of unscheduled flights for a freshly drawn bar. It only shows and asks;
// what Select and Cancel do to the bar is the caller's, given as two
// handlers.
class frmSelectFlight : public QDialog
{
    Q_OBJECT

public:
    // Select gets the picker's selected index (the same index in the main
    // list, which cannot change while the picker is open) and that line's
    // flight; the picker closes after it. Cancel runs for the Cancel button
    // and for the close box alike.
    using SelectHandler = std::function<void(int index, int flightId)>;
    using CancelHandler = std::function<void()>;

    frmSelectFlight(const FlightList &mainList, SelectHandler select, CancelHandler cancel,
                    QWidget *owner);

    QListWidget &listFlights() const { return *m_listFlights; }
    QPushButton &cmdSelectFlight() const { return *m_cmdSelectFlight; }
    QPushButton &cmdCancelSelect() const { return *m_cmdCancelSelect; }

    void cmdSelectFlight_Click();
    void cmdCancelSelect_Click();

    // The window's designed client area, in twips.
    static constexpr int kDesignWidth = 6450;
    static constexpr int kDesignHeight = 7230;

    // The close box answers like Cancel.
    void reject() override;

protected:
    void showEvent(QShowEvent *event) override;
    // Neither button is a default or cancel button: Enter and Escape do
    // nothing here.
    void keyPressEvent(QKeyEvent *event) override;

private:
    void buildControls();
    void Form_Load(const FlightList &mainList);
    void centreOverOwner();

    SelectHandler m_select;
    CancelHandler m_cancel;
    QListWidget *m_listFlights = nullptr;
    QLabel *m_instructions = nullptr;
    QPushButton *m_cmdSelectFlight = nullptr;
    QPushButton *m_cmdCancelSelect = nullptr;
    bool m_centred = false;
};
