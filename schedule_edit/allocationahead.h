#pragma once

#include "allocation/gateallocator.h"

#include <QFuture>
#include <QList>
#include <atomic>
#include <memory>
#include <optional>

// The shown day's allocation, planned on a worker thread before the planner
// asks for it, so that the proposal can stand on the screen at once. A plan
// made ahead is handed out only for an input equal to the one it was made
// from: whatever changed meanwhile, the caller's fresh input decides.
class AllocationAhead
{
public:
    using Planner = AllocationPlan (*)(const AllocationInput &, const std::atomic<bool> *);

    // planner makes the plans, on the worker thread as on the spot.
    explicit AllocationAhead(Planner planner = &GateAllocator::allocate);
    // Stops and waits for every plan still being made: no worker outlives its
    // owner.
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
    // Whether the plan started last is made.
    bool isReady() const;
    // Asks the plan started last to end its search and hand out the best it
    // has.
    void stopSearch();
    // The plan started last, to be told when it is made.
    QFuture<AllocationPlan> future() const { return m_plan.future; }

    // The plan of input: the one made ahead when it was made from an equal
    // input (waited for while still on its way), otherwise made here and now.
    // A caller who would rather not wait starts it first.
    AllocationPlan plan(const AllocationInput &input);

    // How many plans made ahead were handed out.
    int handedOut() const { return m_handedOut; }

private:
    struct Planning
    {
        QFuture<AllocationPlan> future;
        std::shared_ptr<std::atomic<bool>> stop = std::make_shared<std::atomic<bool>>(false);
    };

    Planner m_planner;
    std::optional<AllocationInput> m_input;
    Planning m_plan;
    // Plans of inputs replaced while they were being made: told to stop, and
    // waited for.
    QList<Planning> m_replaced;
    int m_handedOut = 0;
};
