#pragma once
// A status updater for a program run from a console: status texts and log
// lines are written to a stream as lines (a line break added where a text
// has none), each flushed at once so that progress shows as it happens, also
// through a pipe. Each kind can be kept off the stream, and a named log can
// take every text as well.

#include <functional>
#include <ostream>
#include <string>
#include <string_view>

#include "Sharewell/Log/StatusUpdater.h"

class ConsoleStatusUpdater : public StatusUpdater {
public:
    struct Options {
        bool showStatus = true;
        bool showLogLines = true;
        // A log ("debug") that takes every status text and log line, shown
        // or not; empty: none.
        std::string log;
        // Whether the user asked to stop; none: never.
        std::function<bool()> abortRequested;
    };

    ConsoleStatusUpdater(std::ostream& out, Options options);

    void LogMessage(std::string_view text) override;
    void SetStatus(std::string_view text) override;
    bool IsAbortRequested() override;

private:
    void Write(std::string_view text, bool shown);

    std::ostream& out_;
    Options options_;
};
