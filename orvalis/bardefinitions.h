#pragma once

#include <QColor>
#include <QtGlobal>

#include <array>
#include <vector>

// How the bars of one definition look. See orvalis.h for what the settings
// A to J mean.
struct BarDefinition
{
    int height = 14; // pixels, centred in the row
    int radius = 3;  // corner rounding in pixels
    // A fill, B border width, C border shade, D caption padding, E gradient,
    // F shade under the mouse, G least width for a caption, H shade of locked
    // bars, I caption shadow shade, J caption colour.
    std::array<qint32, 10> settings{-1, 1, -5, 3, 0, -4, 10, -5, 0, 0x00FFFFFF};

    qint32 setting(char letter) const { return settings[size_t(letter - 'A')]; }
    bool operator==(const BarDefinition &) const = default;
};

// The bar definitions of a view. Definition 0 always exists; numbers that do
// not exist read as definition 0.
class BarDefinitions
{
public:
    BarDefinitions();

    int add(int height, int radius);
    int count() const { return int(m_definitions.size()); }
    bool has(int definition) const { return definition >= 0 && definition < count(); }
    const BarDefinition &at(int definition) const;
    static bool isSettingLetter(char letter) { return letter >= 'A' && letter <= 'J'; }
    qint32 setting(char letter, int definition) const;
    void setSetting(char letter, int definition, qint32 value);

    // Colours are 0x00BBGGRR.
    static QColor colour(quint32 bgr);
    static quint32 bgr(const QColor &colour);
    // A colour made lighter (steps > 0) or darker (steps < 0) by 6 % a step.
    static QColor shade(const QColor &colour, int steps);

    bool operator==(const BarDefinitions &) const = default;

private:
    std::vector<BarDefinition> m_definitions;
};
