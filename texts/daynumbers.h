#pragma once

#include <QDate>
#include <QLocale>
#include <QString>

// Days are counted from 30 December 1899 (day 0), the whole part of an OLE
// Automation date; every day column of the database holds such a number.
namespace daynumbers {

QDate epoch();
int fromDate(QDate date);
QDate toDate(int dayNumber);

// "dddd MMMM dd, yyyy" with the locale's names: "Monday December 14, 2026".
// Both day lists of the program show days this way and compare the texts.
QString dayText(int dayNumber, const QLocale &locale = QLocale::system());

} // namespace daynumbers
