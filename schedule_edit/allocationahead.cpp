#include "schedule_edit/allocationahead.h"

#include <QtConcurrent/QtConcurrentRun>

AllocationAhead::AllocationAhead(Planner planner)
    : m_planner(planner)
{
}

AllocationAhead::~AllocationAhead()
{
    for (Planning &replaced : m_replaced)
        replaced.future.waitForFinished();
    m_plan.stop->store(true);
    m_plan.future.waitForFinished();
}

void AllocationAhead::start(const AllocationInput &input)
{
    if (holds(input))
        return;
    // A plan for an older input is of no use: it is told to stop, and runs
    // to its end unused.
    m_replaced.removeIf([](const Planning &p) { return p.future.isFinished(); });
    if (m_input && !m_plan.future.isFinished()) {
        m_plan.stop->store(true);
        m_replaced.append(m_plan);
    }
    m_input = input;
    m_plan = Planning();
    // The task plans its own copy: the lists are shared, never changed, so
    // the worker and this thread read them side by side.
    m_plan.future = QtConcurrent::run(m_planner, input, m_plan.stop.get());
}

bool AllocationAhead::holds(const AllocationInput &input) const
{
    return m_input && *m_input == input;
}

void AllocationAhead::waitForPlan()
{
    if (m_input)
        m_plan.future.waitForFinished();
}

bool AllocationAhead::isReady() const
{
    return !m_input || m_plan.future.isFinished();
}

void AllocationAhead::stopSearch()
{
    m_plan.stop->store(true);
}

AllocationPlan AllocationAhead::plan(const AllocationInput &input)
{
    if (!holds(input))
        return m_planner(input, nullptr);
    ++m_handedOut;
    return m_plan.future.result();
}
