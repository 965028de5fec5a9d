#include "Sharewell/Log/FileLogWriter.h"

#include "Sharewell/Files/FilePaths.h"

void AppendLinesToFile(const FileLocation& location, const std::vector<std::string>& lines) {
    std::string data;
    for (const std::string& line : lines) data += line;
    FileWritingPath file;
    file.OpenAlways(location);
    file.WriteAt(file.GetSize(), ConstData(data.data(), data.size()));
    file.Close();
}

FileLogWriter::FileLogWriter(FileLocation location) : location_(std::move(location)) {}

void FileLogWriter::Enable(std::string_view logName) {
    std::lock_guard<std::mutex> lock(mutex_);
    enabledLogs_.emplace(logName);
}

bool FileLogWriter::IsEnabled(std::string_view logName) {
    std::lock_guard<std::mutex> lock(mutex_);
    return enabledLogs_.find(logName) != enabledLogs_.end();
}

std::string FileLogWriter::FormatLine(std::string_view, std::string_view text) {
    LogTimeSource source;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        source = timeSource_;
    }
    std::string line = source ? source() : CurrentLocalLogTime();
    line += " -- ";
    line += text;
    line += "\r\n";
    return line;
}

void FileLogWriter::WriteLines(const std::vector<std::string>& lines) { AppendLinesToFile(location_, lines); }

void FileLogWriter::SetTimeSource(LogTimeSource source) {
    std::lock_guard<std::mutex> lock(mutex_);
    timeSource_ = std::move(source);
}
