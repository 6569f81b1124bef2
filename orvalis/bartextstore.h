#pragma once

#include <QString>

#include <memory>
#include <vector>

// Where a bar's texts that are only read on request lie in the store of its
// schedule: its tag, key and spoken name, one after the other, one byte a
// character while every character is Latin-1, two (UTF-16) otherwise.
struct BarTexts
{
    enum Field { Tag, Key, SpokenName };
    quint32 chunk = 0;
    quint32 offset = 0; // in bytes
    quint32 tagEnd = 0; // in characters, as are the rest
    quint32 keyEnd = 0;
    quint32 size : 31 = 0;
    quint32 wide : 1 = 0;
};

// The tags, keys and spoken names of a schedule's bars. A day holds tens of
// thousands of bars: a string for each of these texts would cost more memory
// than the rest of the bar and a heap block each to make, so they are written
// one after the other into large chunks. A text set again is written anew
// (in place when its bar's texts were the last written); what it replaces
// stays unused until the schedule is cleared.
class BarTextStore
{
public:
    QString get(const BarTexts &texts, BarTexts::Field field) const;
    void set(BarTexts &texts, BarTexts::Field field, QStringView value);
    // Both at once, as a day's bars are set up.
    void setTagAndSpokenName(BarTexts &texts, QStringView tag, QStringView spokenName);
    void clear();

private:
    static constexpr qsizetype ChunkSize = 64 * 1024;
    // Room for bytes, placed in texts.
    char *place(BarTexts &texts, qsizetype bytes);
    // Where texts lie, when they were written last and bytes fit there: a
    // text set again is then written in place instead of anew.
    char *rewrite(const BarTexts &texts, qsizetype bytes);
    const char *at(const BarTexts &texts) const;

    std::vector<std::unique_ptr<char[]>> m_chunks;
    qsizetype m_used = ChunkSize;     // of the last chunk: none yet
    qsizetype m_capacity = ChunkSize; // of the last chunk
};
