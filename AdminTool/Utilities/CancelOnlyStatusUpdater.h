#pragma once
// The status updater of headless runs of the tool: status texts and log
// messages go to the "debug" log when it is enabled, progress is dropped,
// and nobody can ask to stop.

#include "Sharewell/Log/StatusUpdater.h"

class CancelOnlyStatusUpdater : public StatusUpdater {
public:
    void LogMessage(std::string_view text) override;
    void SetStatus(std::string_view text) override;
};
