#pragma once

#include <QLabel>

class Orvalis;
class PlanSession;
class QListWidget;
class QTimer;
struct DayFigures;

// The shown day's figures in one line under the schedule: flights on gates,
// flights waiting, the share on contact gates, the gate time used and the
// bars that break a rule. It follows every change: the user's edits, undo
// and redo, other programs' changes and the day switch; after a change to
// the plan the gates' rules and the marks they give the bars are read and
// set again first (DayRules).
class DayStatus : public QLabel
{
    Q_OBJECT

public:
    DayStatus(Orvalis &view, PlanSession &session, QListWidget &waiting, QWidget *parent);

    // "On gates: 57 · Waiting: 8 · On contact gates: 64 % · Gate time used:
    // 310.5 h of 578.0 h (54 %) · Rule breaks: 2"; a share that cannot be
    // told (nothing to count, or no gate says whether it is a contact gate)
    // is a dash.
    static QString figuresText(const DayFigures &figures, int waiting);

private:
    // Once the current event is done: several changes make one count.
    void showSoon(bool rulesChanged);
    void showFigures();

    Orvalis &m_view;
    PlanSession &m_session;
    QListWidget &m_waiting;
    QTimer *m_soon = nullptr;
    bool m_readRules = false; // the plan changed: its rules and traits are read again
};
