/*
 * Writes status texts as stamped lines to a log file, or plainly to standard error while the path
 * is empty, and keeps the abort flag. The public calls take mutex_ and pass their text to
 * WriteLineLocked, which opens the file when needed and leaves it open for the next line. Methods
 * ending in Locked expect the mutex to be held already, and both swallow exceptions, so a failing
 * disk does not reach the caller.
 */
#include "Sharewell/Log/LogFileStatusUpdater.h"

#include <cstdio>

#include "Sharewell/Log/FileLogWriter.h"

LogFileStatusUpdater::LogFileStatusUpdater(const char* logFilePath, std::int32_t sizeLimit)
    : path_(logFilePath ? logFilePath : ""), sizeLimit_(sizeLimit) {}

LogFileStatusUpdater::LogFileStatusUpdater(std::string_view logFilePath, std::int32_t sizeLimit)
    : path_(logFilePath), sizeLimit_(sizeLimit) {}

// Takes no lock, so no other thread may still be using the object.
LogFileStatusUpdater::~LogFileStatusUpdater() { CloseFileLocked(); }

void LogFileStatusUpdater::SetLogFilePath(const char* logFilePath) {
    SetLogFilePath(std::string_view(logFilePath ? logFilePath : ""));
}

void LogFileStatusUpdater::SetLogFilePath(std::string_view logFilePath) {
    {
        // The lock must be gone before Reset, which takes the same mutex; std::mutex cannot be
        // locked twice by one thread.
        std::lock_guard<std::mutex> lock(mutex_);
        path_.assign(logFilePath);
    }
    Reset();
}

void LogFileStatusUpdater::SetLogFileSizeLimit(std::int32_t sizeLimit) {
    std::lock_guard<std::mutex> lock(mutex_);
    sizeLimit_ = sizeLimit;
}

void LogFileStatusUpdater::LogMessage(std::string_view text) {
    std::lock_guard<std::mutex> lock(mutex_);
    WriteLineLocked(text);
}

void LogFileStatusUpdater::SetStatus(std::string_view text) { LogMessage(text); }

bool LogFileStatusUpdater::IsAbortRequested() {
    std::lock_guard<std::mutex> lock(mutex_);
    return abortRequested_;
}

void LogFileStatusUpdater::RequestAbort() {
    std::lock_guard<std::mutex> lock(mutex_);
    abortRequested_ = true;
    WriteLineLocked("LogFileStatusUpdater: Abort Requested.");
}

void LogFileStatusUpdater::Reset() {
    std::lock_guard<std::mutex> lock(mutex_);
    // Closing first makes the line below open the file at the current path.
    CloseFileLocked();
    abortRequested_ = false;
    WriteLineLocked("LogFileStatusUpdater: Reset.");
}

void LogFileStatusUpdater::SetTimeSource(LogTimeSource source) {
    std::lock_guard<std::mutex> lock(mutex_);
    timeSource_ = std::move(source);
}

void LogFileStatusUpdater::CloseFileLocked() {
    try {
        file_.Close();
    } catch (...) {
        // The file is closed all the same; its last lines may be lost.
    }
}

void LogFileStatusUpdater::WriteLineLocked(std::string_view text) {
    try {
        if (path_.empty()) {
            std::string line(text);
            if (line.empty() || line.back() != '\n') line += '\n';
            std::fwrite(line.data(), 1, line.size(), stderr);
            return;
        }
        if (!file_.IsOpen()) file_.OpenAlways(FileLocation(path_));
        std::uint64_t size = file_.GetSize();
        // A limit of 0 means none; without the first test it would empty the file before each
        // line. The size is compared before writing, so the last line may pass the limit: with
        // 100, a file of 64 bytes still takes 46 more, and the line after that starts at 0.
        if (sizeLimit_ > 0 && size >= static_cast<std::uint64_t>(sizeLimit_)) {
            file_.SetSize(0);
            size = 0;
        }
        std::string line = timeSource_ ? timeSource_() : CurrentLocalLogTime();
        line += " - ";
        line += text;
        line += "\r\n";
        // Reached just with a file set; without one the text went to standard error above and a
        // copy would double it.
        if (IsStandardErrorTheJournal()) CopyLogLinesToJournal({line});
        file_.WriteAt(size, ConstData(line.data(), line.size()));
    } catch (...) {
        // A status line that cannot be written is lost; the operation goes on.
        // The file is opened again for the next line.
        CloseFileLocked();
    }
}
