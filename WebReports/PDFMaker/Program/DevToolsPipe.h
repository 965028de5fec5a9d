#pragma once
// A headless browser driven over its debugging pipe: the browser reads
// commands from descriptor 3 and writes answers and events to descriptor 4,
// each message a JSON text ended by a NUL byte. No port is opened, so no other
// program can drive this browser.

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "Sharewell/Base/DescriptorHandle.h"
#include "Windows/System/Process.h"
#include "Windows/System/UserLogon.h"

// What went wrong, as a sentence for the person who reads PDFLastError.
class PDFMakerFailure : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// How the browser is started. It always runs inside its own sandbox.
struct BrowserStart {
    std::string program;
    // Its profile, home and temporary folder (made and removed by the
    // caller, owned by the account below).
    std::string folder;
    // Further command-line switches.
    std::vector<std::string> switches;
    // The account it runs as; nullopt for this process's own.
    std::optional<UserToken> account;
};

// Whether a request the browser paused may go, from its "request" object
// (method, url, ...) and its "resourceType".
using RequestFilter = std::function<bool(const nlohmann::json& request, const std::string& resourceType)>;

class DevToolsPipe {
public:
    using Clock = std::chrono::steady_clock;

    // Starts the browser; PDFMakerFailure when it cannot be started.
    explicit DevToolsPipe(const BrowserStart& start);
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
    // Forgets the events received so far that the test accepts.
    void DropQueuedEvents(const std::function<bool(const nlohmann::json&)>& accepts);

    // From now on, every request the browser pauses ("Fetch.requestPaused",
    // once interception is on) is answered as it arrives, whatever is being
    // waited for: let through when the filter allows it, else failed (a
    // frame's document as aborted, so that the frame keeps the page it
    // shows).
    void SetRequestFilter(RequestFilter filter);

private:
    nlohmann::json ReadMessage(Clock::time_point deadline);
    void Send(const nlohmann::json& command);
    void AnswerPausedRequest(const nlohmann::json& event);
    [[noreturn]] void FailBrowserEnded(const std::string& sentence);
    void Close();

    ProcessHolder browser_;
    DescriptorHandle commands_;  // our end of the browser's descriptor 3
    DescriptorHandle answers_;   // our end of its descriptor 4
    DescriptorHandle output_;    // what the browser wrote on its standard output and error
    RequestFilter filter_;
    std::string buffer_;
    std::deque<nlohmann::json> events_;
    std::int64_t nextID_ = 1;
};

// The browser program of this machine: the first of the known places that
// holds a program; PDFMakerFailure when none does.
std::string FindBrowserProgram();
