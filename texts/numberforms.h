#pragma once

#include <QString>
#include <optional>

// The two ways the program writes numbers where the user sees them (list
// lines, captions, a bar's key).
namespace numberforms {

// Digits only, with a minus sign when negative: 12 -> "12", -3 -> "-3".
QString plain(qint64 value);

// The plain form into a caller's buffer of at least 12 characters, for texts
// built in one go; returns the end of what was written.
char *writePlain(char *out, int value);

// One blank before a value of zero or more, a minus sign before a negative
// one: 12 -> " 12", 0 -> " 0", -3 -> "-3".
QString signPadded(qint64 value);

// Reads a bar key (a sign-padded id) back; nullopt when it holds no number.
std::optional<int> parseKey(const QString &key);

} // namespace numberforms
