#pragma once

class Orvalis;

// The tip of a bar: its caption, and below it the flight's notes as the
// bar's tag keeps them ("NOTE: " and the notes, after the ten characters of
// the description).
class BarTips
{
public:
    explicit BarTips(Orvalis &view);

    void Orvalis1_TimeBarTipsRequest(int reserved, int row, int bar);

private:
    Orvalis &m_view;
};
