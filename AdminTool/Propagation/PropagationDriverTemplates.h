#pragma once
// The template members of PropagationHelper.

#include "AdminTool/Propagation/PropagationDataProvider.h"
#include "AdminTool/Propagation/PropagationDriver.h"
#include "AdminTool/Propagation/RestoredDatabaseCheck.h"
#include "Sharewell/Log/PerformanceScope.h"

template <class T>
T PropagationHelper::Do(PropagationTask<T>& task, PropagationDataProvider& provider) {
    PerformanceScope scope("PropagationHelper<class PropagationTask<bool> >::Do");
    // Before the task hands out an identifier or a version vector.
    if (const std::optional<std::string> repaired =
            MoveCountersPastServedSites(*connection_, masthead_, GetPropagationServerURL(*connection_)))
        status_->LogMessage(*repaired);
    try {
        T result = task.Do(*this);
        if (status_->IsAbortRequested()) throw UserCancelled();
        DoPostPropagationTaskStuff(provider);
        return result;
    } catch (...) {
        DummyStatusUpdater quiet;
        PropagationHelper undoing(*this);
        undoing.status_ = &quiet;
        try {
            task.Undo(undoing);
        } catch (...) {
            // The failure that ended the run is the one to report.
        }
        throw;
    }
}
