#include "schedule_edit/allocationahead.h"

#include <QtConcurrent/QtConcurrentRun>

AllocationAhead::AllocationAhead(Planner planner)
    : m_planner(planner)
{
}

AllocationAhead::~AllocationAhead()
{
    for (QFuture<AllocationPlan> &replaced : m_replaced)
        replaced.waitForFinished();
    m_plan.waitForFinished();
}

void AllocationAhead::start(const AllocationInput &input)
{
    if (holds(input))
        return;
    // A plan cannot be stopped once begun: one for an older input runs to its
    // end unused.
    m_replaced.removeIf([](const QFuture<AllocationPlan> &f) { return f.isFinished(); });
    if (m_input && !m_plan.isFinished())
        m_replaced.append(m_plan);
    m_input = input;
    // The task plans its own copy: the lists are shared, never changed, so
    // the worker and this thread read them side by side.
    m_plan = QtConcurrent::run(m_planner, input);
}

bool AllocationAhead::holds(const AllocationInput &input) const
{
    return m_input && *m_input == input;
}

void AllocationAhead::waitForPlan()
{
    if (m_input)
        m_plan.waitForFinished();
}

AllocationPlan AllocationAhead::plan(const AllocationInput &input)
{
    if (!holds(input))
        return m_planner(input);
    ++m_handedOut;
    return m_plan.result();
}
