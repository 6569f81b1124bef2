#pragma once

// Season files as airlines send them (SSIM Chapter 7): lines of 200
// characters, a header record (1), a carrier record (2) saying whether times
// are UTC or local, flight legs (3), segment data (4, ignored), a trailer (5),
// and lines of zeros padding the blocks.
//
// What the plan's import does with the visits (see gatevisits.h): each visit
// becomes a flight of the plan waiting for a gate, with its text, gate-in and
// gate-out days and times, aircraft type (its size looked up in the plan's
// AircraftTypes by IATA code) and traffic kinds, all in one transaction. A
// flight is known by its text and gate-in day (alike ones by their order in
// the day), so a second import of the same file changes nothing. Where a
// changed file moves a
// waiting flight's times, the flight takes them; a placed one stays where it
// is and is listed; flights of an earlier import that the file no longer
// holds are listed, never deleted. A refused file writes nothing, and a dry
// run only reports.

#include "ssim/ssimleg.h"

#include <QByteArray>
#include <QIODevice>
#include <optional>

// Hands out a season file's flight legs one at a time, holding one line of
// the file, and refuses the file at its first bad line with the line number
// and the reason. Every line is checked, also those it passes over.
class SsimReader
{
public:
    explicit SsimReader(QIODevice &device);

    // Only legs leaving or reaching the station, whose period of operation
    // meets the flight dates first to last, are handed out; the rest are
    // checked and passed over.
    void setStation(const QString &station);
    void setFlightDates(int first, int last);
    // The file was read through once and found sound: the legs these pass
    // over are not checked again, so that a further reading is quick. Legs
    // handed out are read whole all the same.
    void setFileChecked(bool checked) { m_fileChecked = checked; }

    // The next leg; false at the end of the file or at a bad line, which
    // failed() and fault() then tell.
    bool next(SsimLeg &leg);
    bool failed() const { return m_failed; }
    const SsimFault &fault() const { return m_fault; }

    // What was read so far: lines, flight legs (all of them), legs passed
    // over for another station, and bytes (for progress).
    int lines() const { return m_line; }
    int legs() const { return m_legs; }
    int otherStationLegs() const { return m_otherStation; }
    qint64 bytesRead() const { return m_bytes; }

private:
    bool fail(const QString &reason);
    bool readRecord(const char *record, SsimLeg &leg, bool &handOut);
    bool readCarrier(const char *record);

    QIODevice &m_device;
    QByteArray m_buffer;
    QByteArray m_station; // empty: every station
    std::optional<int> m_first;
    std::optional<int> m_last;
    bool m_fileChecked = false;

    bool m_haveCarrier = false;
    bool m_utc = false;
    std::optional<int> m_validityLast; // the carrier's last day, for open periods

    int m_line = 0;
    int m_legs = 0;
    int m_otherStation = 0;
    qint64 m_bytes = 0;
    bool m_failed = false;
    SsimFault m_fault;
};
