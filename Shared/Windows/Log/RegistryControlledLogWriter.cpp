#include "Windows/Log/RegistryControlledLogWriter.h"

#include <fcntl.h>
#include <unistd.h>

#include <chrono>

#include "Sharewell/Base/DescriptorHandle.h"
#include "Sharewell/Log/FileLogWriter.h"
#include "Windows/Registry/RegistryValues.h"

namespace {

// The non-empty names of a ";"-separated list.
std::set<std::string, std::less<>> SplitLogList(std::string_view list) {
    std::set<std::string, std::less<>> names;
    while (!list.empty()) {
        std::size_t end = list.find(';');
        std::string_view name = list.substr(0, end);
        if (!name.empty()) names.emplace(name);
        if (end == std::string_view::npos) break;
        list.remove_prefix(end + 1);
    }
    return names;
}

// A log names users and carries statements: a file it starts is its owner's
// alone (0600). One that exists keeps its mode.
void CreatePrivateFileIfMissing(const std::string& path) {
    DescriptorHandle(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600)).Close();
}

}  // namespace

RegistryControlledLogWriter::RegistryControlledLogWriter(HKEY root, std::string_view keyPath,
                                                         std::string_view logFilePathValueName,
                                                         std::string_view switchValueName,
                                                         std::string_view enabledLogsValueName, bool threadIdInLines,
                                                         std::vector<std::string> defaultEnabledLogs)
    : root_(root),
      keyPath_(keyPath),
      logFilePathValueName_(logFilePathValueName),
      switchValueName_(switchValueName),
      enabledLogsValueName_(enabledLogsValueName),
      threadIdInLines_(threadIdInLines),
      defaultEnabledLogs_(defaultEnabledLogs.begin(), defaultEnabledLogs.end()),
      watch_(root, keyPath, false) {
    // The watch exists before the first reading, so no change is missed.
    Reread();
    watcher_ = std::thread([this] { WatchKey(); });
}

RegistryControlledLogWriter::~RegistryControlledLogWriter() {
    stopping_ = true;
    watch_.Cancel();
    if (watcher_.joinable()) watcher_.join();
}

void RegistryControlledLogWriter::WatchKey() {
    while (!stopping_) {
        if (watch_.WaitForChange(std::chrono::minutes(1)) && !stopping_) Reread();
    }
}

void RegistryControlledLogWriter::Reread() {
    std::string path = ReadRegistryTextOr(root_, keyPath_, logFilePathValueName_, "");
    // The switch counts only where a path is set, and then it is on unless set to 0.
    bool on = ReadRegistryNumberOr(root_, keyPath_, switchValueName_, 1) != 0;
    auto listed = SplitLogList(ReadRegistryTextOr(root_, keyPath_, enabledLogsValueName_, ""));
    std::lock_guard<std::mutex> lock(mutex_);
    logFilePath_ = on ? std::move(path) : std::string();
    listedLogs_ = std::move(listed);
}

bool RegistryControlledLogWriter::IsEnabled(std::string_view logName) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (logFilePath_.empty()) return false;
    const auto& enabled = listedLogs_.empty() ? defaultEnabledLogs_ : listedLogs_;
    return enabled.find(logName) != enabled.end();
}

std::string RegistryControlledLogWriter::FormatLine(std::string_view, std::string_view text) {
    LogTimeSource source;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        source = timeSource_;
    }
    std::string line = source ? source() : CurrentLocalLogTime();
    line += " -- ";
    if (threadIdInLines_) {
        line += std::to_string(::gettid());
        line += " -- ";
    }
    line += text;
    line += "\r\n";
    return line;
}

void RegistryControlledLogWriter::WriteLines(const std::vector<std::string>& lines) {
    std::string path;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        path = logFilePath_;
    }
    if (path.empty()) return;
    CopyLogLinesToJournal(lines);
    CreatePrivateFileIfMissing(path);
    AppendLinesToFile(FileLocation(path), lines);
}

void RegistryControlledLogWriter::SetTimeSource(LogTimeSource source) {
    std::lock_guard<std::mutex> lock(mutex_);
    timeSource_ = std::move(source);
}
