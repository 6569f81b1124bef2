#pragma once

#include <QString>
#include <optional>

class ScheduleStore;
struct Flight;

// The texts of a flight bar: its caption, its tag and the packed flight text.
namespace bartexts {

// Width of the description at the start of a tag.
constexpr int kTagDescriptionWidth = 10;

// "09:05a/10:30a- 85min.": start, end and the length in minutes (sign-padded,
// so a bar ending before its start shows two hyphens in a row).
QString TimeSpanText(int start, int end);

// The caption drawn on a bar: description, a blank, the time span.
QString captionText(const QString &description, int start, int end);

// The tag kept with a bar: the description padded to ten characters, then
// "NOTE: " and the notes. A longer description is cut to ten characters
// here, so the first ten characters always give the description back.
QString tagText(const QString &description, const QString &notes);

// The description read back from a tag: its first ten characters, trimmed.
QString descriptionFromTag(const QString &tag);

// What a bar shows of its flight. The three values are kept apart so that
// no text inside a description or notes can shift one into the other.
struct FlightInfo
{
    bool found = false;
    QString description; // the not-found text when the flight is missing
    int duration = 0;    // minutes at the gate
    int gateInTime = 0;  // the minute of its arrival at the gate; 0 when missing
    QString notes;
};

// The bar's view of a flight looked up by id; a missing flight gives the
// not-found text as description and empty notes.
FlightInfo flightInfoFrom(int flightId, const std::optional<Flight> &flight);

// Looks the flight up in the store. False when the database failed; the
// reason is then in store.lastErrorText().
bool lookUpFlightInfo(ScheduleStore &store, int flightId, FlightInfo &out);

// The packed form: "AB123*/ 85*/Late arrival", or for a missing flight
// "ERROR: Flight ID  7 NOT FOUND!".
QString FlightInfoText(int flightId, const FlightInfo &info);

// The not-found text alone.
QString flightNotFoundText(int flightId);

} // namespace bartexts
