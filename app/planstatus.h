#pragma once

#include <QObject>
#include <QString>

class PlanWatcher;
class QLabel;
class QStatusBar;

// The window's status bar: which plan is open (the file's path, or the
// server's address without a password) and, on a server, whether the
// connection stands or is being opened again.
class PlanStatus : public QObject
{
    Q_OBJECT

public:
    explicit PlanStatus(QStatusBar &bar);

    // The plan opened; the watcher, when given, tells of the connection.
    void showPlan(const QString &target, const PlanWatcher *watcher);

    // What the status bar says of a plan: its path, or its address as the
    // user may read it.
    static QString planText(const QString &target);
    static QString connectionText(bool connected);

    QLabel &labelPlan() const { return *m_plan; }
    QLabel &labelConnection() const { return *m_connection; }

private:
    QLabel *m_plan = nullptr;
    QLabel *m_connection = nullptr;
};
