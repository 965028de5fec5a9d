#pragma once
// A propagation task made of sub-tasks that each return the action they
// issued: the work the operator changes queue for the next propagation of
// the action site (management-rights actions, for one). It runs the
// sub-tasks in order, stopping when the run's status updater asks to stop;
// an empty one succeeds at once.

#include <memory>
#include <vector>

#include "AdminTool/Propagation/PropagationDriver.h"
#include "Database/Objects/StoreIdentities.h"

class CompoundPropagationTask : public PropagationTask<bool> {
public:
    void Add(std::shared_ptr<PropagationTask<ActionID>> task) { tasks_.push_back(std::move(task)); }
    bool IsEmpty() const { return tasks_.empty(); }
    std::size_t GetCount() const { return tasks_.size(); }

    // False when a stop was asked for before a sub-task; the results and the
    // completed list hold what ran.
    bool Do(PropagationHelper& context) override;
    // Undoes the completed sub-tasks, the last first.
    void Undo(PropagationHelper& context) override;

    const std::vector<ActionID>& GetResults() const { return results_; }
    const std::vector<std::shared_ptr<PropagationTask<ActionID>>>& GetCompleted() const { return completed_; }

private:
    std::vector<std::shared_ptr<PropagationTask<ActionID>>> tasks_;
    std::vector<ActionID> results_;
    std::vector<std::shared_ptr<PropagationTask<ActionID>>> completed_;
};
