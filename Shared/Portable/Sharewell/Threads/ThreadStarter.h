#pragma once
// Starting threads: detached threads that run one function and swallow what it
// throws, and joinable threads that hand an escaped exception to their joiner.

#include <cstddef>
#include <functional>
#include <memory>

// Every thread the program starts gets this stack size, so that the reserve per
// thread does not follow the shell's stack limit.
inline constexpr std::size_t kThreadStackBytes = 4 * 1024 * 1024;

// Runs function(argument) on a new detached thread and returns at once. An
// exception that escapes the function is swallowed by the thread body.
// ThreadPoolError when the thread cannot be started.
void StartDetachedThread(void (*function)(void*), void* argument);
void StartDetachedThread(std::function<void()> body);

// A unit of work that a joinable thread runs.
class Callable {
public:
    virtual ~Callable();
    virtual void Call() = 0;
};

// A thread that runs one Callable. Join waits for it and raises again, on the
// joining thread, a copy of an exception that escaped the Callable, carried as
// a CaughtException (so it comes back as its registered class). Destruction
// joins a thread nobody joined and drops its exception.
class JoinableThread {
public:
    // The callable must outlive the thread (until Join returns).
    explicit JoinableThread(Callable& callable);
    explicit JoinableThread(std::function<void()> body);
    JoinableThread(const JoinableThread&) = delete;
    JoinableThread& operator=(const JoinableThread&) = delete;
    ~JoinableThread();

    // Waits for the thread; raises the exception that escaped its body, if any.
    // A second Join does nothing.
    void Join();
    bool IsJoined() const { return joined_; }

private:
    struct Record;
    void Start(std::function<void()> body);

    std::unique_ptr<Record> record_;
    bool joined_ = false;
};
