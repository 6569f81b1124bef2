#pragma once

#include <QString>

struct LoggedChange;
struct NamedChange;

// The lines of `veldor-admin log`, plan texts escaped.
namespace changetext {

// When, who and what as a planner would say it: "2026-12-08T09:14:03.120Z
// anna@desk1 SK 8026 moved from A03 06:30a–07:40a to A05 07:20a–08:30a on
// 2026-12-08". Flights and gates deleted since are named by their ids.
QString sentence(const NamedChange &named);

// The entry with the ids as stored: "… moved 2026-12-08 flight 12 bar 40
// from gate 3 06:30a-07:40a to gate 5 07:20a-08:30a".
QString withIds(const LoggedChange &entry);

} // namespace changetext
