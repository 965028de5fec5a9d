#pragma once
// Helpers of the log tests and of the tests of code that logs: a writer that
// captures lines in memory, LogCapture, which captures named logs, and
// JournalStreamCapture, which stands in for the journal's stream.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "Sharewell/Log/LogManager.h"
#include "Sharewell/Log/LogRateLimit.h"
#include "Sharewell/Log/LogWriter.h"
#include "Sharewell/Log/LogWriterRegistration.h"

// Lines captured by a CapturingLogWriter; outlives the writer.
struct CapturedLines {
    std::mutex mutex;
    std::vector<std::string> lines;
    std::vector<std::thread::id> writingThreads;
    bool writerDeleted = false;
    bool linesAfterDeletion = false;

    std::vector<std::string> Lines() {
        std::lock_guard<std::mutex> lock(mutex);
        return lines;
    }
};

// Takes the logs it is told to, keeps each text unchanged as its line, and
// records what the router hands it and on which thread.
class CapturingLogWriter : public LogWriter {
public:
    CapturingLogWriter(CapturedLines& record, std::initializer_list<std::string> logs) : record_(record), logs_(logs) {}
    ~CapturingLogWriter() override {
        std::lock_guard<std::mutex> lock(record_.mutex);
        record_.writerDeleted = true;
    }

    bool IsEnabled(std::string_view logName) override { return logs_.count(std::string(logName)) != 0; }
    std::string FormatLine(std::string_view, std::string_view text) override { return std::string(text); }
    void WriteLines(const std::vector<std::string>& lines) override {
        std::lock_guard<std::mutex> lock(record_.mutex);
        if (record_.writerDeleted) record_.linesAfterDeletion = true;
        record_.lines.insert(record_.lines.end(), lines.begin(), lines.end());
        record_.writingThreads.push_back(std::this_thread::get_id());
    }

private:
    CapturedLines& record_;
    const std::set<std::string> logs_;
};

// Captures the lines of the named logs for as long as it lives, for tests
// of the code that logs them:
//
//     LogCapture critical({"critical"});
//     ...
//     EXPECT_TRUE(critical.HasLineStartingWith("Could not delete "));
//
// The rate limits of repeated lines start afresh with it, so that the first
// line of each kind reaches the capture even when an earlier test, or an
// earlier repetition of this one (--gtest_repeat), logged one within the
// limit's interval.
class LogCapture {
public:
    explicit LogCapture(std::initializer_list<std::string> logs)
        : registration_(std::make_unique<CapturingLogWriter>(record_, logs)) {
        LogRateLimit::StartAllAfresh();
    }

    // Every line logged so far, queued ones included.
    std::vector<std::string> Lines() {
        LogManager::Instance().Flush();
        return record_.Lines();
    }
    bool HasLineStartingWith(const std::string& start) {
        for (const std::string& line : Lines())
            if (line.rfind(start, 0) == 0) return true;
        return false;
    }

private:
    CapturedLines record_;  // outlives the writer, which the registration deletes
    LogWriterRegistration registration_;
};

// Standard error captured (GoogleTest's capture) and named the journal's
// stream in JOURNAL_STREAM, as the daemon manager names it for a service;
// with journal false, JOURNAL_STREAM names another stream. Text() ends the
// capture and answers what standard error received; the variable's old value
// comes back at destruction.
class JournalStreamCapture {
public:
    explicit JournalStreamCapture(bool journal = true) {
        const char* previous = std::getenv("JOURNAL_STREAM");
        hadPrevious_ = previous != nullptr;
        if (previous) previous_ = previous;
        testing::internal::CaptureStderr();
        capturing_ = true;
        struct stat status {};
        ::fstat(STDERR_FILENO, &status);
        const auto inode = journal ? status.st_ino : status.st_ino + 1;
        ::setenv("JOURNAL_STREAM", (std::to_string(status.st_dev) + ":" + std::to_string(inode)).c_str(), 1);
    }
    JournalStreamCapture(const JournalStreamCapture&) = delete;
    JournalStreamCapture& operator=(const JournalStreamCapture&) = delete;
    ~JournalStreamCapture() {
        if (capturing_) testing::internal::GetCapturedStderr();
        if (hadPrevious_)
            ::setenv("JOURNAL_STREAM", previous_.c_str(), 1);
        else
            ::unsetenv("JOURNAL_STREAM");
    }

    std::string Text() {
        if (!capturing_) return text_;
        capturing_ = false;
        text_ = testing::internal::GetCapturedStderr();
        return text_;
    }

private:
    bool hadPrevious_ = false;
    std::string previous_;
    bool capturing_ = false;
    std::string text_;
};
