#pragma once
// Helpers of the log tests: a writer that captures lines in memory.

#include <initializer_list>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "Sharewell/Log/LogWriter.h"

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
