#pragma once

#include "allocation/gateallocator.h"

#include <QFuture>
#include <QList>
#include <optional>

// The shown day's allocation, planned on a worker thread before the planner
// asks for it, so that the proposal can stand on the screen at once. A plan
// made ahead is handed out only for an input equal to the one it was made
// from: whatever changed meanwhile, the caller's fresh input decides.
class AllocationAhead
{
public:
    using Planner = AllocationPlan (*)(const AllocationInput &);

    // planner makes the plans, on the worker thread as on the spot.
    explicit AllocationAhead(Planner planner = &GateAllocator::allocate);
    // Waits for every plan still being made: no worker outlives its owner.
    ~AllocationAhead();
    AllocationAhead(const AllocationAhead &) = delete;
    AllocationAhead &operator=(const AllocationAhead &) = delete;

    // Starts planning a copy of input on a worker thread, unless that input
    // is planned, or on its way, already.
    void start(const AllocationInput &input);
    // True when a plan of input was made ahead or is being made.
    bool holds(const AllocationInput &input) const;
    // Returns once the plan started last is made.
    void waitForPlan();

    // The plan of input: the one made ahead when it was made from an equal
    // input (waited for while still on its way), otherwise made here and now.
    AllocationPlan plan(const AllocationInput &input);

    // How many plans made ahead were handed out.
    int handedOut() const { return m_handedOut; }

private:
    Planner m_planner;
    std::optional<AllocationInput> m_input;
    QFuture<AllocationPlan> m_plan;
    // Plans of inputs replaced while they were being made; only waited for.
    QList<QFuture<AllocationPlan>> m_replaced;
    int m_handedOut = 0;
};
