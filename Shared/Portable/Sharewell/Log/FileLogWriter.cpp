/*
 * Turns texts into stamped log lines and puts batches of them into a file, with a copy on standard
 * error while that is the journal. FormatLine makes a line, and WriteLines later takes a batch,
 * copies it to the journal and appends it to the file at location_. The enabled names and the time
 * source are guarded by mutex_; WriteLines does not take it, so callers must keep batches from
 * overlapping.
 */
#include "Sharewell/Log/FileLogWriter.h"

#include "Sharewell/Files/FilePaths.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <mutex>

void AppendLinesToFile(const FileLocation& location, const std::vector<std::string>& lines) {
    std::string data;
    for (const std::string& line : lines) data += line;
    FileWritingPath file;
    file.OpenAlways(location);
    // The joined batch goes out in one call, at the size just read, which is the end of the file.
    file.WriteAt(file.GetSize(), ConstData(data.data(), data.size()));
    file.Close();
}

bool IsStandardErrorTheJournal() {
    const char* named = std::getenv("JOURNAL_STREAM");
    if (named == nullptr || *named == '\0') return false;
    // The answer is kept while the variable keeps its text: a service writes
    // many lines, and its standard error does not change under it.
    static std::mutex mutex;
    static std::string seen;
    static bool journal = false;
    std::lock_guard<std::mutex> lock(mutex);
    // An empty variable has returned above, so the empty text seen starts with cannot match and
    // the first call reaches fstat.
    if (seen == named) return journal;
    seen = named;
    journal = false;
    struct stat status {};
    if (::fstat(STDERR_FILENO, &status) != 0) return false;
    // Device 8 and inode 1234 match the text "8:1234".
    journal = seen == std::to_string(status.st_dev) + ":" + std::to_string(status.st_ino);
    return journal;
}

void CopyLogLinesToJournal(const std::vector<std::string>& lines) {
    if (lines.empty() || !IsStandardErrorTheJournal()) return;
    std::string text;
    for (const std::string& line : lines) {
        std::string_view content(line);
        while (!content.empty() && (content.back() == '\n' || content.back() == '\r')) content.remove_suffix(1);
        text += content;
        text += '\n';
    }
    // One write per batch, so lines of other writers never land inside it.
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t written = ::write(STDERR_FILENO, text.data() + done, text.size() - done);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return;  // the journal's copy is lost; the file has the lines
        done += static_cast<std::size_t>(written);
    }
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
        // The source is copied here and called after the lock is released, so a slow one does not
        // hold up IsEnabled.
        std::lock_guard<std::mutex> lock(mutex_);
        source = timeSource_;
    }
    std::string line = source ? source() : CurrentLocalLogTime();
    line += " -- ";
    line += text;
    line += "\r\n";
    return line;
}

void FileLogWriter::WriteLines(const std::vector<std::string>& lines) {
    // The journal comes first because appending to the file can raise; the copy is out by then.
    CopyLogLinesToJournal(lines);
    AppendLinesToFile(location_, lines);
}

void FileLogWriter::SetTimeSource(LogTimeSource source) {
    std::lock_guard<std::mutex> lock(mutex_);
    timeSource_ = std::move(source);
}
