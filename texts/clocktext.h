#pragma once

#include <QString>

// The 12-hour clock of every time the program shows. A minute of the day is
// taken as a 16-bit value, as bars and lists hold it; hours from 13:00 on
// count again from 1, so 12:30 is "12:30" afternoon and 00:15 is "00:15"
// morning.
namespace clocktext {

// "09:05a", "12:30p": two-digit hour, one-letter marker (captions, lists).
QString shortText(int minute);
// The same into a caller's buffer of at least 16 characters, for texts built
// in one go; returns the end of what was written.
char *writeShort(char *out, int minute);

// "9:05am", "12:30pm": hour without a leading zero, two-letter marker (the
// time lists of Add a Flight).
QString longText(int minute);

} // namespace clocktext
