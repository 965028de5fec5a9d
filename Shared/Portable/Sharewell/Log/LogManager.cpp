#include "Sharewell/Log/LogManager.h"

#include <pthread.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>

namespace {

LogManager* instance = nullptr;

// Set while this thread is inside a writer's WriteLines.
thread_local bool writingLines = false;

void WriteSafely(LogWriter& writer, const std::vector<std::string>& lines) {
    if (lines.empty()) return;
    writingLines = true;
    try {
        writer.WriteLines(lines);
    } catch (...) {
        // Logging never fails its callers; lines a writer cannot take are lost.
    }
    writingLines = false;
}

}  // namespace

LogWriter::~LogWriter() = default;

LogManager& LogManager::Instance() {
    // Never destroyed: lines logged from static destructors still find it.
    static LogManager* const manager = [] {
        instance = new LogManager();
        return instance;
    }();
    return *manager;
}

LogManager::LogManager() {
    worker_ = new std::thread([this] { WorkerLoop(); });
    std::atexit(&LogManager::ShutDownAtExit);
    pthread_atfork(&LogManager::BeforeFork, &LogManager::AfterForkInParent, &LogManager::AfterForkInChild);
}

bool LogManager::IsLogEnabled(std::string_view logName) {
    LogManager& manager = Instance();
    std::lock_guard<std::mutex> lock(manager.mutex_);
    return std::any_of(manager.writers_.begin(), manager.writers_.end(), [&](const WriterQueue& queue) {
        try {
            return queue.writer->IsEnabled(logName);
        } catch (...) {
            return false;  // a writer that cannot answer takes nothing
        }
    });
}

void LogManager::RegisterWriter(LogWriter& writer) {
    std::lock_guard<std::mutex> lock(mutex_);
    for (const WriterQueue& queue : writers_)
        if (queue.writer == &writer) return;
    writers_.push_back(WriterQueue{&writer, {}});
}

void LogManager::UnregisterWriter(LogWriter& writer) {
    std::lock_guard<std::mutex> writing(writeMutex_);
    std::vector<std::string> pending;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        auto found = std::find_if(writers_.begin(), writers_.end(),
                                  [&](const WriterQueue& queue) { return queue.writer == &writer; });
        if (found == writers_.end()) return;
        pending = std::move(found->lines);
        writers_.erase(found);
    }
    WriteSafely(writer, pending);
}

void LogManager::WriteLine(std::string_view logName, std::string_view text) {
    bool writeNow = false;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        for (WriterQueue& queue : writers_) {
            try {
                if (queue.writer->IsEnabled(logName)) queue.lines.push_back(queue.writer->FormatLine(logName, text));
            } catch (...) {
                // A writer that cannot format the line does not get it.
            }
        }
        writeNow = writeAtOnce_;
    }
    // A writer that logs while it writes gets its line with the next batch.
    if (writeNow && !writingLines) Flush();
}

void LogManager::Flush() {
    std::lock_guard<std::mutex> writing(writeMutex_);
    WriteOutQueuesLocked();
}

void LogManager::WriteOutQueuesLocked() {
    std::vector<WriterQueue> batch;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        for (WriterQueue& queue : writers_) {
            if (queue.lines.empty()) continue;
            batch.push_back(WriterQueue{queue.writer, std::move(queue.lines)});
            queue.lines.clear();
        }
    }
    // Writers cannot be unregistered meanwhile: that takes writeMutex_.
    for (WriterQueue& queue : batch) WriteSafely(*queue.writer, queue.lines);
}

void LogManager::WorkerLoop() {
    std::unique_lock<std::mutex> lock(mutex_);
    while (!stopping_) {
        wake_.wait_for(lock, std::chrono::seconds(1), [this] { return stopping_; });
        lock.unlock();
        Flush();
        lock.lock();
    }
}

void LogManager::ShutDownAtExit() {
    LogManager& manager = *instance;
    std::thread* worker = nullptr;
    {
        std::lock_guard<std::mutex> lock(manager.mutex_);
        manager.stopping_ = true;
        manager.writeAtOnce_ = true;
        worker = manager.worker_;
        manager.worker_ = nullptr;
    }
    manager.wake_.notify_all();
    if (worker && worker->get_id() != std::this_thread::get_id()) {
        worker->join();
        delete worker;
    }
    manager.Flush();
}

void LogManager::BeforeFork() {
    // The child must not inherit a lock held by a thread that will not exist there.
    instance->writeMutex_.lock();
    instance->mutex_.lock();
}

void LogManager::AfterForkInParent() {
    instance->mutex_.unlock();
    instance->writeMutex_.unlock();
}

void LogManager::AfterForkInChild() {
    LogManager& manager = *instance;
    // The queued lines belong to the parent, which writes them; the worker
    // does not exist in the child, so its thread object is left untouched.
    for (WriterQueue& queue : manager.writers_) queue.lines.clear();
    manager.writeAtOnce_ = true;
    manager.stopping_ = true;
    if (manager.worker_) manager.workerOfParent_ = manager.worker_;
    manager.worker_ = nullptr;
    manager.mutex_.unlock();
    manager.writeMutex_.unlock();
}
