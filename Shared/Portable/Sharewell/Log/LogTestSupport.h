#pragma once
// Helpers of the log tests and of the tests of code that logs: a writer that
// captures lines in memory, and LogCapture, which captures named logs.

#include <initializer_list>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "Sharewell/Log/LogManager.h"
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
class LogCapture {
public:
    explicit LogCapture(std::initializer_list<std::string> logs)
        : registration_(std::make_unique<CapturingLogWriter>(record_, logs)) {}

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
