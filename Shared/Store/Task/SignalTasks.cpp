/*
 * Posts a completion on the same signal instead of firing it here.
 */
#include "Store/Task/SignalTasks.h"

void FireSignalTask::Run(ForegroundTaskReceiver& receiver) {
    receiver.Post(std::make_unique<FireSignalTaskComplete>(*signal_), typeid(FireSignalTask));
}
