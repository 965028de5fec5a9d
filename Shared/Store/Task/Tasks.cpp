/*
 * Holds the tasks' out-of-line destructors, the default duplicate test and the log names.
 */
#include "Store/Task/Tasks.h"

#include <cstring>
#include <typeindex>

ForegroundTask::~ForegroundTask() = default;
ForegroundTaskReceiver::~ForegroundTaskReceiver() = default;
BackgroundTask::~BackgroundTask() = default;
BackgroundTaskReceiver::~BackgroundTaskReceiver() = default;

// Compares dynamic types exactly, so a derived task is no duplicate of its base class.
bool BackgroundTask::IsDuplicateOf(const BackgroundTask& other) const {
    return std::type_index(typeid(*this)) == std::type_index(typeid(other));
}

void DatabaseBackgroundTask::Run(ForegroundTaskReceiver& receiver) { RunOnDatabase(*connection_, receiver); }

std::string GetTaskTypeName(const std::type_info& type) {
    static constexpr const char kPrefix[] = "class ";
    const char* described = DescribeClassName(type);
    // "class QuickTask" becomes "QuickTask"; a name without the prefix stays whole.
    if (std::strncmp(described, kPrefix, sizeof(kPrefix) - 1) == 0) described += sizeof(kPrefix) - 1;
    return described;
}
