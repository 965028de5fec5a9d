#pragma once
// Pages written into files instead of a browser connection: scheduled
// activity runs, e-mailed reports and the test e-mail. FileClientWriter is a
// ClientWriter over an open file that stops at a size limit;
// FileClientWriterTee hands every write to two writers; ReportToFile renders
// the page named by request parameters into a file.

#include <cstdint>
#include <string_view>

#include "Sharewell/Base/DataInterfaces.h"
#include "Sharewell/Base/Exceptions.h"
#include "Sharewell/Files/FileLocation.h"
#include "Sharewell/Files/FileWriter.h"

class URLParameters;
class WebReportsDataContext;
class WebReportsHTML;
class WebReportsUser;

// The notice a run writes ahead of a report that an earlier rendering of the
// same run cut at the limit (44 characters).
inline constexpr char kReportTruncatedNotice[] = "Report is too large, and has been truncated.";

// A writer reached its limit; what came before the limit is in the file.
class FileSizeLimitException : public ExceptionPL {
public:
    FileSizeLimitException() : ExceptionPL("File has reached its maximum size and can no longer be written to.") {}
};

class FileClientWriter : public ClientWriter {
public:
    // The bytes room is kept for the notice and a line around it: a non-zero
    // limit is taken less this.
    static constexpr std::uint32_t kNoticeReserve =
        static_cast<std::uint32_t>(std::string_view(kReportTruncatedNotice).size()) + 10;

    // Writes into the open file from the position (every caller passes 0);
    // a limit of 0 writes without limit. A limit at or below the reserve
    // keeps one byte rather than none.
    FileClientWriter(FileWritingPath& file, std::uint32_t startPosition, std::uint32_t limit);

    // Writes all the bytes and returns true; at the limit it writes what
    // fits and raises FileSizeLimitException (also when the bytes end
    // exactly at the limit), and every later write raises at once. The file
    // errors pass on.
    bool Write(const void* data, std::size_t length) override;
    bool Read(void* buffer, std::size_t length, std::size_t& bytesRead) override;

    std::uint32_t GetLimit() const { return limit_; }
    std::uint32_t GetWritten() const { return written_; }
    void Flush() { writer_.Flush(); }

private:
    FileWriter writer_;
    std::uint32_t limit_;
    std::uint32_t written_;
};

// Hands each write to both writers (a null writer counts as success), the
// second whatever the first returned; true only when both succeeded. An
// exception of the first leaves the second unwritten.
class FileClientWriterTee : public ClientWriter {
public:
    FileClientWriterTee(ClientWriter* first, ClientWriter* second) : first_(first), second_(second) {}
    bool Write(const void* data, std::size_t length) override;
    bool Read(void* buffer, std::size_t length, std::size_t& bytesRead) override;

private:
    ClientWriter* first_;
    ClientWriter* second_;
};

// CSV export for exactly "CSV", the printable version for any other text
// ("csv", "HTML", "PDF" and "" included).
void ApplyReportFileFormat(std::string_view format, WebReportsHTML& writer);

// Renders the page the parameters name, as a browser would get it but
// without the HTTP head, into the file at the path (created or emptied), in
// the format of ApplyReportFileFormat. The page's and the file's failures
// pass on; the file then holds what was written.
void ReportToFile(WebReportsDataContext& context, const URLParameters& parameters, const WebReportsUser& user,
                  const FileLocation& path, std::string_view format);
