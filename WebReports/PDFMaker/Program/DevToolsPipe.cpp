/*
 * Starts the browser and talks to it over two pipes, in JSON messages that each end with a zero
 * byte. Call sends a command and reads until the answer with its number arrives; WaitForEvent
 * reads until an event suits. Both read through ReadMessage, which also answers paused requests
 * when a filter is set, so such requests move on only while one of the two is waiting. Events that
 * arrive at the wrong moment are queued in events_ for a later WaitForEvent. The buffer, the queue
 * and the numbering are shared without a lock, so one thread at a time may use the object.
 */
#include "WebReports/PDFMaker/Program/DevToolsPipe.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "Sharewell/SystemError/Error.h"

namespace {

// The largest message taken: a printed report comes back as one base64 text.
constexpr std::size_t kLargestMessage = 512u * 1024 * 1024;

// Capped at a minute to fit poll's int; the caller loops, so with 90 seconds left it waits 60000
// and then about 30000. Less than a whole millisecond counts as 0, which ReadMessage takes as the
// deadline passed.
int MillisecondsUntil(DevToolsPipe::Clock::time_point deadline) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - DevToolsPipe::Clock::now());
    return left.count() <= 0 ? 0 : static_cast<int>(std::min<std::int64_t>(left.count(), 60000));
}

// The most of the browser's own output that is read back.
constexpr off_t kLargestOutputRead = 64 * 1024;

// The browser's environment: its folder as home and temporary folder, the
// time zone and language this program was given.
std::vector<std::string> BrowserEnvironment(const std::string& folder) {
    std::vector<std::string> environment = {"HOME=" + folder, "TMPDIR=" + folder, "PATH=/usr/local/bin:/usr/bin:/bin"};
    for (const char* name : {"TZ", "LANG", "LC_ALL"}) {
        // A variable that is not set is left out rather than passed on empty.
        if (const char* value = std::getenv(name)) environment.push_back(std::string(name) + "=" + value);
    }
    return environment;
}

// The end of what the browser wrote on its standard output and error.
std::string OutputEnd(const DescriptorHandle& output) {
    if (!output.IsOpen()) return std::string();
    const off_t size = lseek(output.Get(), 0, SEEK_END);
    if (size <= 0) return std::string();
    // Of 100 KiB written, this skips the first 36 KiB and reads the last 64 KiB. Shorter output is
    // read from its start.
    const off_t from = std::max<off_t>(0, size - kLargestOutputRead);
    std::string text(static_cast<std::size_t>(size - from), '\0');
    // pread leaves alone the file position, which the browser's descriptors share with this one.
    const ssize_t got = pread(output.Get(), text.data(), text.size(), from);
    text.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
    return text;
}

}  // namespace

std::string FindBrowserProgram() {
    for (const char* path : {"/usr/lib/chromium/chromium", "/usr/bin/chromium", "/usr/bin/chromium-browser"}) {
        if (access(path, X_OK) == 0) return path;
    }
    throw PDFMakerFailure("No headless browser was found (looked for chromium in /usr/lib/chromium and /usr/bin).");
}

DevToolsPipe::DevToolsPipe(const BrowserStart& start) {
    int toBrowser[2];
    int fromBrowser[2];
    if (pipe2(toBrowser, O_CLOEXEC) != 0) throw PDFMakerFailure("The browser's pipe could not be made.");
    // This end and browserWrites close when the constructor returns or throws. If this process
    // kept the writing end open, a browser that ended would never show as end of file in
    // ReadMessage, and the wait would last until the deadline.
    const DescriptorHandle browserReads(toBrowser[0]);
    commands_ = DescriptorHandle(toBrowser[1]);
    if (pipe2(fromBrowser, O_CLOEXEC) != 0) throw PDFMakerFailure("The browser's pipe could not be made.");
    answers_ = DescriptorHandle(fromBrowser[0]);
    const DescriptorHandle browserWrites(fromBrowser[1]);

    // Never "--no-sandbox": the browser runs as an account its sandbox
    // takes (BrowserAccount.h).
    std::vector<std::string> arguments = {"chromium",
                                          "--headless",
                                          "--disable-gpu",
                                          "--no-first-run",
                                          "--no-default-browser-check",
                                          "--disable-extensions",
                                          "--disable-background-networking",
                                          "--remote-debugging-pipe",
                                          "--user-data-dir=" + start.folder};
    arguments.insert(arguments.end(), start.switches.begin(), start.switches.end());
    arguments.push_back("about:blank");
    const std::vector<std::string> environment = BrowserEnvironment(start.folder);
    // The browser's own chatter (it finds no desktop bus here) is kept in
    // memory only, for the reason of a browser that will not start.
    output_.Reset(memfd_create("browser-output", MFD_CLOEXEC));
    ProcessStartOptions options;
    options.environment = &environment;
    // With --remote-debugging-pipe chromium reads commands from descriptor 3 and writes its
    // answers to descriptor 4, so these numbers are fixed.
    options.descriptors = {{browserReads.Get(), 3}, {browserWrites.Get(), 4}};
    // The output only serves to explain a failure, so the browser starts without it when no memory
    // file could be made; OutputEnd then returns an empty text.
    if (output_.IsOpen())
        options.descriptors.insert(options.descriptors.end(), {{output_.Get(), 1}, {output_.Get(), 2}});
    options.nullStandardInput = true;
    options.newProcessGroup = true;
    try {
        browser_ = start.account ? StartProcessAsUserWithArguments(*start.account, start.program, arguments, options)
                                 : StartProcessWithArguments(start.program, arguments, options);
    } catch (const Windows::Error& error) {
        throw PDFMakerFailure("The browser " + start.program + " could not be started: " + error.what());
    }
}

DevToolsPipe::~DevToolsPipe() { Close(); }

// Runs from the destructor too, so no exception may leave it, and a second call after a completed
// one finds browser_ closed and returns. The browser is first asked to end and gets five seconds
// before it is terminated. The answer to Browser.close is not read.
void DevToolsPipe::Close() {
    if (!browser_.IsOpen()) return;
    try {
        const std::string close = nlohmann::json{{"id", nextID_++}, {"method", "Browser.close"}}.dump() + '\0';
        const ssize_t written = write(commands_.Get(), close.data(), close.size());
        (void)written;
        commands_.Close();
        if (WaitForObject(browser_, 5000) != WindowsPlatform::WAIT_OBJECT_0) {
            browser_.Terminate();
            WaitForObject(browser_, WindowsPlatform::INFINITE);
        }
        browser_.Close();
    } catch (...) {
        // Nothing more can be done for a browser that will not go.
    }
}

nlohmann::json DevToolsPipe::ReadMessage(Clock::time_point deadline) {
    for (;;) {
        // One read can bring several messages or part of one. A whole message is taken from the
        // buffer before the deadline is looked at, so what has already arrived is still delivered
        // after it.
        const std::size_t end = buffer_.find('\0');
        if (end != std::string::npos) {
            const std::string text = buffer_.substr(0, end);
            buffer_.erase(0, end + 1);
            nlohmann::json message = nlohmann::json::parse(text, nullptr, false);
            if (message.is_discarded()) throw PDFMakerFailure("The browser sent a message that is no JSON text.");
            // Answered here because the browser holds the request until it hears back: a Call
            // waiting on a page that needs a paused style sheet would otherwise run into its
            // deadline. Without a filter the event is returned like any other.
            if (filter_ && message.value("method", "") == "Fetch.requestPaused") {
                AnswerPausedRequest(message);
                continue;
            }
            return message;
        }
        if (buffer_.size() > kLargestMessage) throw PDFMakerFailure("The browser sent a message that is too large.");
        pollfd ready{answers_.Get(), POLLIN, 0};
        const int wait = MillisecondsUntil(deadline);
        if (wait == 0) throw PDFMakerFailure("The browser did not answer in time.");
        const int result = poll(&ready, 1, wait);
        if (result < 0 && errno != EINTR) throw PDFMakerFailure("Waiting for the browser failed.");
        // Covers an interrupted poll and a wait that ran out; the next round works out the time
        // left afresh.
        if (result <= 0) continue;
        char chunk[65536];
        const ssize_t got = read(answers_.Get(), chunk, sizeof chunk);
        if (got < 0 && errno == EINTR) continue;
        // FailBrowserEnded throws on both of its paths, and the append below relies on that: a
        // count of -1 would become an enormous size.
        if (got <= 0) FailBrowserEnded("The browser ended before it had answered.");
        buffer_.append(chunk, static_cast<std::size_t>(got));
    }
}

void DevToolsPipe::FailBrowserEnded(const std::string& sentence) {
    // Chromium ends at once when its sandbox cannot start (no user
    // namespaces for the account, and no setuid helper).
    if (OutputEnd(output_).find("No usable sandbox") != std::string::npos)
        throw PDFMakerFailure(sentence +
                              " It could not start its sandbox: the system must allow user namespaces for the "
                              "account it runs as.");
    throw PDFMakerFailure(sentence);
}

void DevToolsPipe::Send(const nlohmann::json& command) {
    const std::string text = command.dump() + '\0';
    // A write may take only part of the text, so the rest is sent from where it stopped.
    for (std::size_t sent = 0; sent < text.size();) {
        const ssize_t written = write(commands_.Get(), text.data() + sent, text.size() - sent);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) FailBrowserEnded("The browser ended before it was told what to do.");
        sent += static_cast<std::size_t>(written);
    }
}

void DevToolsPipe::SetRequestFilter(RequestFilter filter) { filter_ = std::move(filter); }

void DevToolsPipe::AnswerPausedRequest(const nlohmann::json& event) {
    // Stands in for a missing "params" or "request", so that the lookups below give empty texts
    // instead of failing. It is static because the references may refer to it.
    static const nlohmann::json kNoRequest = nlohmann::json::object();
    const nlohmann::json& parameters = event.contains("params") ? event["params"] : kNoRequest;
    const std::string type = parameters.value("resourceType", "");
    const nlohmann::json& request = parameters.contains("request") ? parameters["request"] : kNoRequest;
    nlohmann::json command = {{"id", nextID_++}};
    if (filter_(request, type)) {
        command["method"] = "Fetch.continueRequest";
        command["params"] = {{"requestId", parameters.value("requestId", "")}};
    } else {
        command["method"] = "Fetch.failRequest";
        command["params"] = {{"requestId", parameters.value("requestId", "")},
                             {"errorReason", type == "Document" ? "Aborted" : "BlockedByClient"}};
    }
    // The request was paused in one session, and the answer has to name that same session.
    if (event.contains("sessionId")) command["sessionId"] = event["sessionId"];
    // The answer to this command is not waited for: it is passed over as
    // an answer to no call.
    Send(command);
}

nlohmann::json DevToolsPipe::Call(const std::string& method, const nlohmann::json& parameters,
                                  const std::string& session, Clock::time_point deadline) {
    // Numbers come from one counter for calls, filter answers and closing alike, so an answer can
    // be matched by number alone, whatever its session.
    const std::int64_t id = nextID_++;
    nlohmann::json command = {{"id", id}, {"method", method}, {"params", parameters}};
    if (!session.empty()) command["sessionId"] = session;
    Send(command);
    for (;;) {
        nlohmann::json message = ReadMessage(deadline);
        if (!message.contains("id")) {
            // Kept, because the event a caller waits for next may come before the answer: a page
            // can report that it has loaded before the call that opened it is answered.
            events_.push_back(std::move(message));
            continue;
        }
        // Belongs to a filter's command or to an earlier call that gave up at its deadline.
        if (message["id"] != id) continue;
        if (message.contains("error"))
            throw PDFMakerFailure("The browser refused " + method + ": " +
                                  message["error"].value("message", std::string("no reason given")));
        return message.value("result", nlohmann::json::object());
    }
}

nlohmann::json DevToolsPipe::WaitForEvent(const std::function<bool(const nlohmann::json&)>& accepts,
                                          Clock::time_point deadline) {
    // The queue is searched first, oldest event first, since the event may have arrived during an
    // earlier Call; reading on alone would miss it.
    for (auto queued = events_.begin(); queued != events_.end(); ++queued) {
        if (accepts(*queued)) {
            nlohmann::json event = std::move(*queued);
            events_.erase(queued);
            return event;
        }
    }
    for (;;) {
        nlohmann::json message = ReadMessage(deadline);
        if (message.contains("id")) continue;
        if (accepts(message)) return message;
        // Events that do not suit stay queued in order of arrival for a later wait with another
        // condition.
        events_.push_back(std::move(message));
    }
}

// For use before an action whose event is awaited: a queued event of the same kind from earlier
// would otherwise satisfy WaitForEvent at once.
void DevToolsPipe::DropQueuedEvents(const std::function<bool(const nlohmann::json&)>& accepts) {
    std::erase_if(events_, accepts);
}
