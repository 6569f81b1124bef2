// The rows (items) of the schedule: their texts, flags, colours and time blocks.

#include "orvalis.h"
#include "orvalis_p.h"

#include <QScrollBar>

#include <utility>

void Orvalis::Clear()
{
    // The edit ends before the rows go, since the editor works on the same model.
    d->editor.cancel();
    d->model.clear();
    // Undo, hover, drop, focus and flash state name bars or rows that no longer exist. A row
    // number left behind would fit some row added later.
    d->undo = {};
    d->hotBarId = 0;
    d->dropRow = -1;
    d->ghosts.clear();
    d->refusing.clear();
    d->conflictBarId = 0;
    d->focusBarId = 0;
    d->flashBarId = 0;
    d->flashPhases = 0;
    d->flashTimer.stop();
    d->autoScrollTimer.stop();
    verticalScrollBar()->setValue(0);
    d->viewLayout.labelsChanged();
    d->layoutChanged();
}

// Returns the new row's number, by which the other methods address it. The layout is told of the
// one added text only, where Clear has it look at the labels anew.
int Orvalis::AddItem(const QString &text)
{
    const int row = d->model.addRow(text);
    d->viewLayout.labelAdded(text);
    d->layoutChanged();
    return row;
}

int Orvalis::itemCount() const
{
    return d->model.rowCount();
}

QString Orvalis::itemText(int row) const
{
    const ScheduleRow *r = d->model.row(row);
    return r ? r->text : QString();
}

// An unknown row gives 0, which cannot be told from a row whose data is 0.
qint32 Orvalis::ItemData(int row) const
{
    const ScheduleRow *r = d->model.row(row);
    return r ? r->data : 0;
}

void Orvalis::setItemData(int row, qint32 value)
{
    if (ScheduleRow *r = d->model.row(row))
        r->data = value;
}

bool Orvalis::ItemFlagA(int row) const
{
    const ScheduleRow *r = d->model.row(row);
    return r && r->heading;
}

void Orvalis::setItemFlagA(int row, bool on)
{
    if (ScheduleRow *r = d->model.row(row)) {
        r->heading = on;
        // The layout must hear of a change to a heading before the repaint, and the whole view is
        // repainted rather than this row alone.
        d->viewLayout.labelsChanged();
        d->updateAll();
    }
}

bool Orvalis::ItemFlagB(int row) const
{
    const ScheduleRow *r = d->model.row(row);
    return r && r->locked;
}

// Only stores the flag: unlike the heading flag and the colours, it asks for no repaint.
void Orvalis::setItemFlagB(int row, bool on)
{
    if (ScheduleRow *r = d->model.row(row))
        r->locked = on;
}

quint32 Orvalis::ItemColorA(int row) const
{
    const ScheduleRow *r = d->model.row(row);
    return r ? r->colourA : 0;
}

void Orvalis::setItemColorA(int row, quint32 colour)
{
    if (ScheduleRow *r = d->model.row(row)) {
        // Only the lower 24 bits are kept, so 0xFF102030 is stored, and read back, as 0x102030.
        r->colourA = colour & 0x00FFFFFF;
        d->updateRow(row);
    }
}

quint32 Orvalis::ItemColorB(int row) const
{
    const ScheduleRow *r = d->model.row(row);
    return r ? r->colourB : 0;
}

void Orvalis::setItemColorB(int row, quint32 colour)
{
    if (ScheduleRow *r = d->model.row(row)) {
        r->colourB = colour & 0x00FFFFFF;
        d->updateRow(row);
    }
}

void Orvalis::AddTimeBlock(int startTime, int endTime, int startDay, int endDay, quint32 colour,
                           int row)
{
    TimeBlock block;
    block.start = ScheduleTime::absolute(startDay, startTime);
    block.end = ScheduleTime::absolute(endDay, endTime);
    // Ends given in the wrong order are swapped: on one day, 600 to 480 becomes 480 to 600. The
    // model thus gets no block that ends before it starts.
    if (block.end < block.start)
        std::swap(block.start, block.end);
    block.colour = colour & 0x00FFFFFF;
    d->model.addBlock(row, block);
    d->updateRow(row);
}

// A heading "North" reads "North, heading"; a plain row "A1" under the column header "Gate" reads
// "Gate A1". An unknown row gives an empty text.
QString Orvalis::accessibleRowText(int row) const
{
    const ScheduleRow *r = d->model.row(row);
    if (!r)
        return {};
    if (r->heading)
        return r->text + QStringLiteral(", heading");
    if (d->settings.columnHeader.isEmpty())
        return r->text;
    return d->settings.columnHeader + QLatin1Char(' ') + r->text;
}
