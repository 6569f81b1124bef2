/*
 * Packs a bar's three texts as one block into large chunks, while the caller's BarTexts holds only
 * the block's place and the ends of its fields. Both setters ask rewrite() whether the block was
 * the last one written and still fits; if so it is changed where it lies, otherwise place()
 * reserves new room and the kept parts are copied over. Room is only handed out in the last chunk,
 * tracked by m_used and m_capacity. A BarTexts that holds characters must not be read or set after
 * clear().
 */
#include "bartextstore.h"

#include <cstring>

namespace {
// Plain loops over the characters, so that the compiler does them many at
// a time.
bool isLatin1(QStringView text)
{
    // Joining all characters with OR keeps each high bit met, so one test at the end is enough;
    // empty text leaves 0 and passes.
    const char16_t *chars = text.utf16();
    char16_t all = 0;
    for (qsizetype i = 0; i < text.size(); ++i)
        all |= chars[i];
    return all < 0x100;
}

// Writes text at out, one byte or two a character; returns the end.
char *write(char *out, QStringView text, bool wide)
{
    if (text.isEmpty())
        return out;
    const char16_t *chars = text.utf16();
    if (wide) {
        std::memcpy(out, chars, size_t(text.size()) * 2);
        return out + text.size() * 2;
    }
    // Reached only when each character is below 0x100, so the cast loses nothing.
    for (qsizetype i = 0; i < text.size(); ++i)
        out[i] = char(chars[i]);
    return out + text.size();
}

// Copies count characters of a stored block, widening them when asked.
char *copy(char *out, const char *from, qsizetype count, bool wasWide, bool wide)
{
    // from may be null here, as for a bar that has no texts yet.
    if (count == 0)
        return out;
    if (wasWide == wide) {
        const qsizetype bytes = count * (wide ? 2 : 1);
        std::memcpy(out, from, size_t(bytes));
        return out + bytes;
    }
    // Only widening is left, as a wide block is never narrowed. Without uchar, 0xE9 could be read
    // as negative and become 0xFFE9.
    for (qsizetype i = 0; i < count; ++i) {
        const char16_t c = uchar(from[i]);
        std::memcpy(out + 2 * i, &c, 2);
    }
    return out + 2 * count;
}

// With a tag of 2 characters and a key of 3, tagEnd is 2 and keyEnd 5: the key runs from 2 up to
// 5.
qsizetype fieldStart(const BarTexts &texts, BarTexts::Field field)
{
    return field == BarTexts::Tag ? 0 : field == BarTexts::Key ? texts.tagEnd : texts.keyEnd;
}

qsizetype fieldEnd(const BarTexts &texts, BarTexts::Field field)
{
    return field == BarTexts::Tag   ? texts.tagEnd
           : field == BarTexts::Key ? texts.keyEnd
                                    : texts.size;
}
} // namespace

QString BarTextStore::get(const BarTexts &texts, BarTexts::Field field) const
{
    const qsizetype start = fieldStart(texts, field);
    const qsizetype count = fieldEnd(texts, field) - start;
    if (count == 0)
        return {};
    const char *block = at(texts);
    // start counts characters, so the cast comes before the addition. It relies on place()
    // starting blocks on an even byte.
    if (texts.wide)
        return QString(reinterpret_cast<const QChar *>(block) + start, count);
    return QString::fromLatin1(block + start, count);
}

void BarTextStore::set(BarTexts &texts, BarTexts::Field field, QStringView value)
{
    const qsizetype start = fieldStart(texts, field);
    const qsizetype end = fieldEnd(texts, field);
    if (start == end && value.isEmpty())
        return;
    const bool wide = texts.wide || !isLatin1(value);
    const qsizetype size = texts.size - (end - start) + value.size();
    const char *old = texts.size > 0 ? at(texts) : nullptr;
    const int oldWidth = texts.wide ? 2 : 1;
    BarTexts placed = texts;
    placed.size = quint32(size);
    placed.wide = wide;
    const qsizetype grown = value.size() - (end - start);
    // A field that grows moves its own end and those behind it: a tag going from 2 to 5 characters
    // moves tagEnd and keyEnd by 3.
    if (field == BarTexts::Tag)
        placed.tagEnd = quint32(placed.tagEnd + grown);
    if (field != BarTexts::SpokenName)
        placed.keyEnd = quint32(placed.keyEnd + grown);
    if (size == 0) {
        texts = placed;
        return;
    }
    // Asked with the old width, since a block that must be widened cannot be changed where it
    // lies.
    if (char *block = rewrite(texts, size * oldWidth); block != nullptr && wide == texts.wide) {
        // Written last: changed where it lies, what follows the field moved
        // first, as the field may grow over it.
        std::memmove(block + (start + value.size()) * oldWidth, block + end * oldWidth,
                     size_t((texts.size - end) * oldWidth));
        write(block + start * oldWidth, value, wide);
        m_used = texts.offset + size * oldWidth;
        texts = placed;
        return;
    }
    // old stays good even when place() adds a chunk: the vector moves the pointers, not the
    // characters.
    char *out = place(placed, size * (wide ? 2 : 1));
    out = copy(out, old, start, texts.wide, wide);
    out = write(out, value, wide);
    copy(out, old + end * oldWidth, texts.size - end, texts.wide, wide);
    texts = placed;
}

void BarTextStore::setTagAndSpokenName(BarTexts &texts, QStringView tag, QStringView spokenName)
{
    const bool wide = texts.wide || !isLatin1(tag) || !isLatin1(spokenName);
    const qsizetype key = texts.keyEnd - texts.tagEnd;
    const qsizetype size = tag.size() + key + spokenName.size();
    const char *old = texts.size > 0 ? at(texts) : nullptr;
    BarTexts placed = texts;
    placed.size = quint32(size);
    placed.wide = wide;
    placed.tagEnd = quint32(tag.size());
    placed.keyEnd = quint32(tag.size() + key);
    if (size == 0) {
        texts = placed;
        return;
    }
    const int width = wide ? 2 : 1;
    if (char *block = rewrite(texts, size * width); block != nullptr && wide == texts.wide) {
        // As a day's bars are set up, the key just written gets its tag and
        // spoken name where it lies.
        std::memmove(block + tag.size() * width, block + texts.tagEnd * width, size_t(key * width));
        // The key was moved first, as a longer tag would run over it.
        write(block, tag, wide);
        write(block + (tag.size() + key) * width, spokenName, wide);
        m_used = texts.offset + size * width;
        texts = placed;
        return;
    }
    char *out = place(placed, size * width);
    out = write(out, tag, wide);
    out = copy(out, key > 0 ? old + texts.tagEnd * (texts.wide ? 2 : 1) : nullptr, key, texts.wide,
               wide);
    write(out, spokenName, wide);
    texts = placed;
}

void BarTextStore::clear()
{
    m_chunks.clear();
    // Used up from the start, so that the next place() opens a chunk.
    m_used = ChunkSize;
    m_capacity = ChunkSize;
}

char *BarTextStore::rewrite(const BarTexts &texts, qsizetype bytes)
{
    const qsizetype held = qsizetype(texts.size) * (texts.wide ? 2 : 1);
    // The block is the last one when it lies in the last chunk and ends exactly where the used
    // part ends.
    const bool last =
        texts.size > 0 && texts.chunk + 1 == m_chunks.size() && texts.offset + held == m_used;
    if (!last || texts.offset + bytes > m_capacity)
        return nullptr;
    return m_chunks.back().get() + texts.offset;
}

char *BarTextStore::place(BarTexts &texts, qsizetype bytes)
{
    // Two-byte characters start on an even byte.
    m_used += m_used % 2;
    // Rounding up can put m_used one past an odd capacity; signed numbers then give -1 and a new
    // chunk is opened. A block larger than ChunkSize gets a chunk of its own size.
    if (bytes > m_capacity - m_used) {
        m_capacity = std::max(bytes, ChunkSize);
        m_chunks.push_back(std::make_unique_for_overwrite<char[]>(size_t(m_capacity)));
        m_used = 0;
    }
    texts.chunk = quint32(m_chunks.size() - 1);
    texts.offset = quint32(m_used);
    m_used += bytes;
    return m_chunks.back().get() + texts.offset;
}

const char *BarTextStore::at(const BarTexts &texts) const
{
    Q_ASSERT(texts.chunk < m_chunks.size());
    return m_chunks[texts.chunk].get() + texts.offset;
}
