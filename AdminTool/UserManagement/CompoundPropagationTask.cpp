/*
 * Runs the queued sub-tasks in order and records each finished one with its action ID, so that
 * Undo walks back over just what the latest Do completed.
 */
#include "AdminTool/UserManagement/CompoundPropagationTask.h"

bool CompoundPropagationTask::Do(PropagationHelper& context) {
    results_.clear();
    completed_.clear();
    for (const auto& task : tasks_) {
        if (context.GetStatus().IsAbortRequested()) return false;
        results_.push_back(task->Do(context));
        completed_.push_back(task);
    }
    return true;
}

void CompoundPropagationTask::Undo(PropagationHelper& context) {
    for (auto task = completed_.rbegin(); task != completed_.rend(); ++task) (*task)->Undo(context);
}
