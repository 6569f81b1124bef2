/*
 * Answers questions about a leg already read: its text, the dates it flies and whether its service
 * carries traffic; it also tells station codes in a typed list from other text. operatingDays
 * clips the asked range to the leg's period and puts the days left to operatesOn, which counts
 * weeks by the Monday they start on. No changing state is kept between calls.
 */
#include "ssim/ssimleg.h"

#include <QFileInfo>
#include <QList>
#include <QRegularExpression>

namespace {

// Day 0, 30 December 1899, was a Saturday.
int weekdayOf(int dayNumber)
{
    // The + 7 lifts the negative remainder of a day before day 0, so the result stays within 1 to
    // 7. Day 2 gives (2 + 7 + 5) % 7 + 1 = 1, a Monday.
    return ((dayNumber % 7 + 7 + 5) % 7) + 1;
}

int mondayOf(int dayNumber)
{
    return dayNumber - (weekdayOf(dayNumber) - 1);
}

} // namespace

QString SsimLeg::flightText() const
{
    QString text = airline + u' ' + QString::number(number);
    if (!suffix.isSpace() && !suffix.isNull())
        text += suffix;
    return text;
}

namespace ssim {

bool operatesOn(const SsimLeg &leg, int dayNumber)
{
    if (dayNumber < leg.firstDay || dayNumber > leg.lastDay)
        return false;
    if (!(leg.weekdays & (1 << (weekdayOf(dayNumber) - 1))))
        return false;
    // The two Mondays lie whole weeks apart, so the division is exact. For a period starting on
    // Wednesday, day 4, whose Monday is day 2, Monday day 9 is one week on and drops out, while
    // day 16 is two weeks on and may fly.
    if (leg.everySecondWeek && ((mondayOf(dayNumber) - mondayOf(leg.firstDay)) / 7) % 2 != 0)
        return false;
    return true;
}

QList<int> operatingDays(const SsimLeg &leg, int first, int last)
{
    QList<int> days;
    for (int day = std::max(first, leg.firstDay); day <= std::min(last, leg.lastDay); ++day) {
        if (operatesOn(leg, day))
            days.append(day);
    }
    return days;
}

bool carriesTraffic(QChar serviceType)
{
    // Scheduled, extra and charter services of passengers, cargo and mail.
    // Left out: surface vehicles (U, V), positioning (P), tests (T), training
    // (K), general, state, military and business aviation, technical stops.
    static const QString kTraffic = QStringLiteral("ABCFGHJLMOQRS");
    return !serviceType.isNull() && kTraffic.contains(serviceType);
}

QString faultText(const QString &path, const SsimFault &fault)
{
    return QStringLiteral("%1, line %2: %3")
        .arg(QFileInfo(path).fileName(), QString::number(fault.line), fault.reason);
}

bool isStationCode(const QString &text)
{
    static const QRegularExpression code(QStringLiteral("^[A-Za-z]{3}$"));
    return code.match(text).hasMatch();
}

bool stationsOf(const QString &list, QSet<QString> &stations, QString &bad)
{
    for (const QString &part : list.split(u',', Qt::SkipEmptyParts)) {
        const QString station = part.trimmed();
        if (!isStationCode(station)) {
            bad = station;
            return false;
        }
        stations.insert(station.toUpper());
    }
    return true;
}

} // namespace ssim
