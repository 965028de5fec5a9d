#pragma once
// The template members of PropagationHelper.

#include "AdminTool/Propagation/PropagationDataProvider.h"
#include "AdminTool/Propagation/PropagationDriver.h"
#include "Database/Schema/SchemaWriter.h"
#include "Sharewell/Log/PerformanceScope.h"

template <class T>
T PropagationHelper::Do(PropagationTask<T>& task, PropagationDataProvider& provider) {
    PerformanceScope scope("PropagationHelper<class PropagationTask<bool> >::Do");
    RunRestoreCheck(*connection_);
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
