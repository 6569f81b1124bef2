/*
 * Keeps a list of bar looks that starts with one default entry and only grows, so numbers from
 * add() stay good and at() can fall back on entry 0. Settings go by letter, A at index 0 to J at
 * index 9.
 */
#include "bardefinitions.h"

#include <cstdlib>

BarDefinitions::BarDefinitions()
    : m_definitions(1)
{
}

int BarDefinitions::add(int height, int radius)
{
    BarDefinition d;
    d.height = qMax(2, height);
    d.radius = qMax(0, radius);
    m_definitions.push_back(d);
    return count() - 1;
}

const BarDefinition &BarDefinitions::at(int definition) const
{
    return m_definitions[size_t(has(definition) ? definition : 0)];
}

qint32 BarDefinitions::setting(char letter, int definition) const
{
    if (!has(definition) || !isSettingLetter(letter))
        return 0;
    return at(definition).setting(letter);
}

void BarDefinitions::setSetting(char letter, int definition, qint32 value)
{
    if (has(definition) && isSettingLetter(letter))
        m_definitions[size_t(definition)].settings[size_t(letter - 'A')] = value;
}

QColor BarDefinitions::colour(quint32 bgr)
{
    // Red is the lowest byte: 0x00FF8000 gives red 0, green 128, blue 255.
    return QColor(int(bgr & 0xFF), int((bgr >> 8) & 0xFF), int((bgr >> 16) & 0xFF));
}

quint32 BarDefinitions::bgr(const QColor &colour)
{
    return quint32(colour.red()) | quint32(colour.green()) << 8 | quint32(colour.blue()) << 16;
}

QColor BarDefinitions::shade(const QColor &colour, int steps)
{
    if (steps == 0)
        return colour;
    // Qt takes percentages: 3 steps give 118, a value 1.18 times as bright.
    const int factor = 100 + 6 * std::abs(steps);
    return steps > 0 ? colour.lighter(factor) : colour.darker(factor);
}
