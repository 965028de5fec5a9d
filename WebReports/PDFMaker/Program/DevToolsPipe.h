#pragma once
// A headless browser driven over its debugging pipe: the browser reads
// commands from descriptor 3 and writes answers and events to descriptor 4,
// each message a JSON text ended by a NUL byte. No port is opened, so no other
// program can drive this browser.

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "Sharewell/Base/DescriptorHandle.h"
#include "Windows/System/Process.h"

// What went wrong, as a sentence for the person who reads PDFLastError.
class PDFMakerFailure : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class DevToolsPipe {
public:
    using Clock = std::chrono::steady_clock;

    // Starts the browser program with its own profile folder (made and
    // removed by the caller); PDFMakerFailure when it cannot be started.
    DevToolsPipe(const std::string& browser, const std::string& profileFolder);
    DevToolsPipe(const DevToolsPipe&) = delete;
    DevToolsPipe& operator=(const DevToolsPipe&) = delete;
    // Closes the browser: asked first, ended when it does not go.
    ~DevToolsPipe();

    // Sends a command (to a page's session when one is given) and returns its
    // result; PDFMakerFailure for an error answer, a closed pipe or the
    // deadline.
    nlohmann::json Call(const std::string& method, const nlohmann::json& parameters, const std::string& session,
                        Clock::time_point deadline);
    // The first event (queued or still to come) that the test accepts.
    nlohmann::json WaitForEvent(const std::function<bool(const nlohmann::json&)>& accepts, Clock::time_point deadline);

private:
    nlohmann::json ReadMessage(Clock::time_point deadline);
    void Close();

    ProcessHolder browser_;
    DescriptorHandle commands_;  // our end of the browser's descriptor 3
    DescriptorHandle answers_;   // our end of its descriptor 4
    std::string buffer_;
    std::deque<nlohmann::json> events_;
    std::int64_t nextID_ = 1;
};

// The browser program of this machine: the first of the known places that
// holds a program; PDFMakerFailure when none does.
std::string FindBrowserProgram();
