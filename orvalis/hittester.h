#pragma once

#include <QPoint>

class BarDefinitions;
class ScheduleLayout;
class ScheduleModel;

// What lies under a point of a surface.
struct Hit
{
    enum Part { Nothing, Title, Ruler, Label, RowArea, BarBody, LeftEdge, RightEdge };
    Part part = Nothing;
    int row = -1;
    int bar = -1;
    qint64 minute = 0; // the whole minute under the point
    bool onBar() const { return part == BarBody || part == LeftEdge || part == RightEdge; }
};

// Finds what lies under a point; the same answer serves the hover cursor,
// mouse presses, tips and drops.
class HitTester
{
public:
    HitTester(const ScheduleModel &model, const BarDefinitions &definitions,
              const ScheduleLayout &layout);

    Hit hitTest(QPoint point) const;
    // The width of the zone at each end of a bar that grabs that end: 5
    // pixels, less on narrow bars so that their middle can still be grabbed.
    static double edgeZone(double barWidth);

private:
    const ScheduleModel &m_model;
    const BarDefinitions &m_definitions;
    const ScheduleLayout &m_layout;
};
