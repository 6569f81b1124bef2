#pragma once

#include <QString>

class Orvalis;

// Gives a flight bar of the schedule the program's bar style, its tag and its
// caption, so every bar looks the same however it came about (loaded, drawn,
// dropped or moved).
class BarSetup
{
public:
    explicit BarSetup(Orvalis &view, int flightBarDef = 0)
        : m_view(view)
        , m_flightBarDef(flightBarDef)
    {
    }

    // Defines the program's one bar style on the view, once at start-up, and
    // keeps it as FlightBarDef: a mid-blue bar with a darker border, shaded
    // downwards, with a white caption.
    int defineFlightBar();

    // The bar definition made at start-up for every flight bar.
    int FlightBarDef() const { return m_flightBarDef; }

    // With a description: sets the tag from description and notes. With an
    // empty description (a bar whose times just changed): keeps the tag and
    // hands the description read back from it to the caller. Then rebuilds
    // the caption from the bar's own times.
    void SetUpTimeBar(int row, int bar, QString &description, const QString &notes);

private:
    Orvalis &m_view;
    int m_flightBarDef;
};
