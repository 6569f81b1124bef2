#pragma once

#include <QList>
#include <QString>

class BarSetup;
class MessageBoxes;
class Orvalis;
class QWidget;
class ScheduleStore;
struct DayBar;

// Rebuilds the schedule for one day: a heading
// row per terminal, a row per gate (its GateID as item data), and every
// stored bar of the day with its key, caption and tag; where gates have
// rules, the marks of the bars that break them and the gates' label tips
// (DayRules).
class ScheduleLoader
{
public:
    ScheduleLoader(Orvalis &view, ScheduleStore &store, BarSetup &setup, MessageBoxes &messages,
                   QWidget *messageParent);

    // False when the database could not be read; the user has then been told
    // and the schedule shows what could be read.
    bool LoadSchedule(int day);

    // First and last minute shown.
    static constexpr int kStartTime = 360;
    static constexpr int kEndTime = 1380;
    // Heading rows: dark blue behind white text (0x00BBGGRR).
    static constexpr unsigned kHeadingColour = 0x993300;
    static constexpr unsigned kHeadingTextColour = 0xFFFFFF;

private:
    // A terminal's heading row, which holds no bars.
    void addHeading(const QString &terminal);
    // The gate's stored bars of the shown day, set up with their flights.
    void addBars(int row, const QList<DayBar> &bars, QString &description);
    void reportReadFailure();

    Orvalis &m_view;
    ScheduleStore &m_store;
    BarSetup &m_setup;
    MessageBoxes &m_messages;
    QWidget *m_messageParent;
};
