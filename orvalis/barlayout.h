#pragma once

#include <QRectF>

struct TimeBar;
struct BarDefinition;
struct ViewFrame;

// A bar's rectangle on a surface: its times across, its definition's height
// centred in its row (never taller than the row less a pixel above and below).
QRectF barRectOn(const ViewFrame &frame, int row, qint64 start, qint64 end,
                 const BarDefinition &definition);
