#pragma once

// Season files for the tests, written field by field at the format's own
// columns, so that a test says what its records hold.

#include <QByteArray>
#include <QList>
#include <cstring>

namespace ssimtest {

constexpr int kLength = 200;

// One 200-character record; columns count from 1, as the format's do.
class Record
{
public:
    explicit Record(char type)
        : m_text(kLength, ' ')
    {
        m_text[0] = type;
    }
    Record &put(int column, const QByteArray &text)
    {
        if (m_text.size() < column - 1 + text.size())
            m_text.resize(column - 1 + text.size(), ' ');
        std::memcpy(m_text.data() + column - 1, text.constData(), text.size());
        return *this;
    }
    QByteArray text() const { return m_text; }
    // Cut or lengthened, for lines of the wrong length.
    Record &resized(int length)
    {
        m_text.resize(length, ' ');
        return *this;
    }

protected:
    QByteArray m_text;
};

// A flight leg, daily through June 2025 on local times until told otherwise.
class Leg : public Record
{
public:
    Leg(const QByteArray &airline, int number)
        : Record('3')
    {
        put(3, airline.leftJustified(3, ' '));
        put(6, QByteArray::number(number).rightJustified(4, ' '));
        itinerary(1).sequence(1).service('J').period("01JUN25", "30JUN25").days("1234567");
        aircraft("320");
    }
    Leg &suffix(char c) { return put(2, QByteArray(1, c)); }
    Leg &itinerary(int n) { return put(10, QByteArray::number(n).rightJustified(2, '0')); }
    Leg &sequence(int n) { return put(12, QByteArray::number(n).rightJustified(2, '0')); }
    Leg &service(char type) { return put(14, QByteArray(1, type)); }
    Leg &period(const QByteArray &from, const QByteArray &to) { return put(15, from).put(22, to); }
    Leg &days(const QByteArray &days) { return put(29, days.leftJustified(7, ' ')); }
    Leg &everySecondWeek() { return put(36, "2"); }
    // Station, aircraft time (the passenger time the same) and UTC offset.
    Leg &from(const QByteArray &station, const QByteArray &time, const QByteArray &offset = "+0000")
    {
        return put(37, station).put(40, time).put(44, time).put(48, offset);
    }
    Leg &to(const QByteArray &station, const QByteArray &time, const QByteArray &offset = "+0000")
    {
        return put(55, station).put(58, time).put(62, time).put(66, offset);
    }
    Leg &aircraft(const QByteArray &type) { return put(73, type.leftJustified(3, ' ')); }
    Leg &onward(const QByteArray &airline, int number, char layover = ' ')
    {
        put(138, airline.leftJustified(3, ' '));
        put(141, QByteArray::number(number).rightJustified(4, ' '));
        return put(145, QByteArray(1, layover));
    }
    // Date variations of the departure and the arrival: ' ', '0', '1', '2', 'A'.
    Leg &shifts(char departure, char arrival)
    {
        return put(193, QByteArray(1, departure)).put(194, QByteArray(1, arrival));
    }
    Leg &put(int column, const QByteArray &text)
    {
        Record::put(column, text);
        return *this;
    }
};

// A carrier record: U for UTC times, L for local ones.
inline Record carrier(char timeMode, const QByteArray &airline,
                      const QByteArray &validFrom = "01JUN25",
                      const QByteArray &validTo = "31OCT25")
{
    Record r('2');
    r.put(2, QByteArray(1, timeMode)).put(3, airline.leftJustified(3, ' '));
    r.put(15, validFrom).put(22, validTo);
    return r;
}

inline Record header()
{
    return Record('1').put(2, "AIRLINE STANDARD SCHEDULE DATA SET");
}

inline Record trailer(const QByteArray &airline)
{
    return Record('5').put(3, airline.leftJustified(3, ' '));
}

// A whole file: records numbered from 1 in columns 195 to 200, each line
// ended by a line feed, and with `padded` every block of five lines filled up
// with lines of zeros after each carrier's trailer and the header.
inline QByteArray file(const QList<Record> &records, bool padded = false)
{
    QByteArray out;
    int serial = 0;
    int inBlock = 0;
    auto pad = [&] {
        while (padded && inBlock % 5 != 0) {
            out += QByteArray(kLength, '0') + '\n';
            ++inBlock;
        }
        inBlock = 0;
    };
    for (const Record &record : records) {
        QByteArray text = record.text();
        if (text.size() == kLength) {
            const QByteArray number = QByteArray::number(++serial).rightJustified(6, '0');
            std::memcpy(text.data() + 194, number.constData(), 6);
        }
        out += text + '\n';
        ++inBlock;
        if (text[0] == '1' || text[0] == '5')
            pad();
    }
    return out;
}

} // namespace ssimtest
