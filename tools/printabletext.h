#pragma once

#include <QString>

// Plan texts (flight and gate names, who changed what) come from whoever
// wrote the plan; printed raw, an escape sequence in one would be obeyed by
// the terminal. Every such text the tool prints goes through escaped().
namespace printabletext {

// The text with each control and format character written as \n, \t, \r,
// \xNN or \uNNNN, and each backslash doubled, so what is shown reads back
// as what is stored.
QString escaped(const QString &text);

} // namespace printabletext
