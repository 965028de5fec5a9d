#pragma once
// A thread of the global state that runs one pass after another until it is
// stopped: the background thread (connections, loads, refreshes, cache
// files) and the scheduling thread (the scheduled activities). A pass that
// fails never ends the thread: the failure is logged and kept, and the next
// page request raises it (a later failure replaces one nobody raised).

#include <chrono>
#include <condition_variable>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "Sharewell/Threads/ThreadStarter.h"

// What a thread writes to the "debug" log.
struct WebReportsThreadTexts {
    std::string begin;         // when it starts
    std::string exception;     // before the text of a failure of ours
    std::string stlException;  // before the text of another standard exception
    std::string unknown;       // for anything else
};

class WebReportsThread {
public:
    // `pass` runs after each pause of `pause`; `atEnd` once after the last
    // pass, on the thread.
    WebReportsThread(WebReportsThreadTexts texts, std::chrono::milliseconds pause, std::function<void()> pass,
                     std::function<void()> atEnd = {});
    // Stops the thread.
    ~WebReportsThread();
    WebReportsThread(const WebReportsThread&) = delete;
    WebReportsThread& operator=(const WebReportsThread&) = delete;

    void Start();
    // Asks the thread to end, cuts its pause short and waits until its
    // current pass (and `atEnd`) are over; drops a failure nobody raised.
    void Stop();
    bool IsRunning() const { return thread_ != nullptr; }

    // One pass with the thread's failure handling (what the thread runs).
    void RunGuardedPass();
    // Raises on the calling thread, once, the failure the last failed pass
    // kept.
    void RaisePendingException();

private:
    void Body();
    void Keep(std::exception_ptr failure);

    const WebReportsThreadTexts texts_;
    const std::chrono::milliseconds pause_;
    const std::function<void()> pass_;
    const std::function<void()> atEnd_;
    std::mutex lock_;  // the stop flag and the pending failure
    std::condition_variable wake_;
    bool stop_ = false;
    std::exception_ptr pending_;
    std::unique_ptr<JoinableThread> thread_;
};
