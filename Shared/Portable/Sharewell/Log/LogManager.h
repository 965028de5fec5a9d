#pragma once
// The process-wide log router. Built on first use; a line logged to a named
// log is formatted by every registered writer that has that log enabled and
// queued for it; a worker thread hands each writer its queued lines about
// once a second. A line that no writer takes is dropped. At normal process
// exit the queues are written out and later lines are written at once, so
// nothing logged before or during exit is lost.

#include <condition_variable>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "Sharewell/Log/LogWriter.h"

class LogManager {
public:
    static LogManager& Instance();

    // Whether any registered writer takes lines of the named log.
    static bool IsLogEnabled(std::string_view logName);

    // The writer stays owned by the caller and must outlive its registration.
    void RegisterWriter(LogWriter& writer);
    // Removes the writer and hands it its pending lines before returning, so
    // the caller may delete it afterwards.
    void UnregisterWriter(LogWriter& writer);

    // Queues one line for every writer that has the log enabled.
    void WriteLine(std::string_view logName, std::string_view text);

    // Writes every queue out now, on the calling thread.
    void Flush();

    LogManager(const LogManager&) = delete;
    LogManager& operator=(const LogManager&) = delete;

private:
    LogManager();
    ~LogManager() = delete;  // lives until the process ends; see ShutDownAtExit

    struct WriterQueue {
        LogWriter* writer;
        std::vector<std::string> lines;
    };

    void WorkerLoop();
    // Hands every writer its queued lines; the caller holds writeMutex_.
    void WriteOutQueuesLocked();
    static void ShutDownAtExit();
    static void BeforeFork();
    static void AfterForkInParent();
    static void AfterForkInChild();

    // Lock order: writeMutex_ before mutex_. writeMutex_ keeps WriteLines calls
    // one at a time and keeps a writer alive while it is being written to.
    std::mutex writeMutex_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::vector<WriterQueue> writers_;
    bool stopping_ = false;
    // Without a worker (after exit began, or in a forked child, where the
    // worker does not exist) every line is written as soon as it is queued.
    bool writeAtOnce_ = false;
    std::thread* worker_ = nullptr;
    // A forked child keeps the parent's thread object here, reachable but unused.
    std::thread* workerOfParent_ = nullptr;
};
