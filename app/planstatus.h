#pragma once

#include <QObject>
#include <QString>

class PlanSession;
class QLabel;
class QStatusBar;

// The window's status bar: which plan is open (the file's path, or the
// server's address without a password), on a server whether the connection
// stands or is being opened again, and why the plan is read-only while it
// is.
class PlanStatus : public QObject
{
    Q_OBJECT

public:
    explicit PlanStatus(QStatusBar &bar);

    // The plan opened; the session tells of the connection and the rights.
    void showPlan(const QString &target, const PlanSession &session);

    // What the status bar says of a plan: its path, or its address as the
    // user may read it.
    static QString planText(const QString &target);
    static QString connectionText(bool connected);

    QLabel &labelPlan() const { return *m_plan; }
    QLabel &labelConnection() const { return *m_connection; }
    QLabel &labelReadOnly() const { return *m_readOnly; }

private:
    QLabel *m_plan = nullptr;
    QLabel *m_connection = nullptr;
    QLabel *m_readOnly = nullptr;

    void follow(const PlanSession &session, bool server);
};
