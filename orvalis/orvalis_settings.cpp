// The view settings, the stored design settings and the settings dialog.

#include "orvalis.h"
#include "orvalis_p.h"

#include "scheduleheader.h"

#include <algorithm>

bool Orvalis::ViewFlagA() const
{
    return d->settings.gridLines;
}

void Orvalis::setViewFlagA(bool on)
{
    d->settings.gridLines = on;
    viewport()->update();
}

bool Orvalis::ViewFlagB() const
{
    return d->settings.readOnly;
}

void Orvalis::setViewFlagB(bool on)
{
    // The flag is set before the cancelling, so whatever the cancelling sets off already finds the
    // view read-only. A mouse operation under way must not finish on it.
    d->settings.readOnly = on;
    if (on)
        CancelMouseAction();
}

qint32 Orvalis::ViewSettingA() const
{
    return qint32(d->settings.barColour);
}

void Orvalis::setViewSettingA(qint32 colour)
{
    // Dropping the top byte keeps the stored colour from reading back as negative: -1 becomes
    // 0x00FFFFFF, that is 16777215.
    d->settings.barColour = quint32(colour) & 0x00FFFFFF;
    viewport()->update();
}

int Orvalis::ViewSettingB() const
{
    return d->settings.ticksPerHour;
}

// Takes the largest choice that is not above the wanted number, or the first choice when all are
// above it. Were the choices 1, 2 and 4, then 3 would give 2 and 0 would give 1. This relies on
// the choices standing in ascending order.
void Orvalis::setViewSettingB(int ticksPerHour)
{
    int chosen = TicksPerHourChoices.front();
    for (const int a : TicksPerHourChoices) {
        if (a <= ticksPerHour)
            chosen = a;
    }
    d->settings.ticksPerHour = chosen;
    d->updateAll();
}

int Orvalis::ViewSettingC() const
{
    return d->settings.rowHeight;
}

void Orvalis::setViewSettingC(int pixels)
{
    // Values out of range are clamped, not refused, so the getter may return another number than
    // was set.
    d->settings.rowHeight = std::clamp(pixels, MinRowHeight, MaxRowHeight);
    d->layoutChanged();
}

int Orvalis::ViewSettingD() const
{
    return d->settings.zoom;
}

// Unlike setZoomAround, this does not scroll to hold a time in its place; the scroll bars follow
// later through layoutChanged.
void Orvalis::setViewSettingD(int percent)
{
    d->settings.zoom = std::clamp(percent, MinZoom, MaxZoom);
    d->layoutChanged();
}

int Orvalis::PrintSettingA() const
{
    return d->settings.printScale;
}

// Stored as given and without a repaint: printViewTo and printPageCount read it when they run.
void Orvalis::setPrintSettingA(int percent)
{
    d->settings.printScale = percent;
}

bool Orvalis::dropKeepsOwnTimes() const
{
    return d->settings.dropKeepsOwnTimes;
}

void Orvalis::setDropKeepsOwnTimes(bool on)
{
    d->settings.dropKeepsOwnTimes = on;
}

QString Orvalis::title() const
{
    return d->settings.title;
}

void Orvalis::setTitle(const QString &title)
{
    d->settings.title = title;
    d->header->update();
}

void Orvalis::setDayNames(const QString &names)
{
    d->settings.setDayNames(names);
    d->header->update();
}

void Orvalis::setMonthNames(const QString &names)
{
    d->settings.setMonthNames(names);
    d->header->update();
}

void Orvalis::setDatePattern(const QString &pattern)
{
    d->settings.datePattern = pattern;
    d->header->update();
}

QString Orvalis::dateText() const
{
    return d->settings.dateText(d->startDate);
}

void Orvalis::setTimeMarkers(const QString &beforeNoon, const QString &afterNoon)
{
    d->settings.beforeNoon = beforeNoon;
    d->settings.afterNoon = afterNoon;
    d->header->update();
}

void Orvalis::setPrintTexts(const QString &report, const QString &page)
{
    d->settings.reportText = report;
    d->settings.pageText = page;
}

void Orvalis::setColumnHeader(const QString &header)
{
    d->settings.columnHeader = header;
    // The header text counts among the labels the layout measures, so the layout hears of it
    // before the scroll bars are worked out again.
    d->viewLayout.labelsChanged();
    d->layoutChanged();
}

void Orvalis::setRoleFont(FontRole role, const QFont &font)
{
    if (role < 0 || role >= ViewSettings::FontCount)
        return;
    d->settings.fonts[size_t(role)] = font;
    // The order matters: the layout must know of the new font before placeHeader asks it for the
    // header's height, and the scroll ranges come last because a new top margin changes the
    // viewport's size.
    d->viewLayout.fontsChanged();
    d->placeHeader();
    d->layoutChanged();
}

QFont Orvalis::roleFont(FontRole role) const
{
    // A role out of range gives a default font here and is ignored by setRoleFont.
    if (role < 0 || role >= ViewSettings::FontCount)
        return QFont();
    return d->settings.fonts[size_t(role)];
}

void Orvalis::setPicture(PictureSlot slot, const QPixmap &picture)
{
    if (slot < 0 || slot >= ViewSettings::PictureCount)
        return;
    d->settings.pictures[size_t(slot)] = picture;
    d->updateAll();
}

void Orvalis::setPropertyPages(int page)
{
    // Page 1 is the only one there is; other numbers do nothing.
    if (page != 1)
        return;
    // The dialog deletes itself on closing, which sets the QPointer back to null, so the next call
    // builds a new one. While it is still open, the same dialog is used again.
    if (!d->dialog) {
        d->dialog = new SettingsDialog(this, d->settings, [this] { d->updateAll(); });
        d->dialog->setAttribute(Qt::WA_DeleteOnClose);
    }
    d->dialog->open();
}
