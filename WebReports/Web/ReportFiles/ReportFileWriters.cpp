/*
 * Sends a page's output into a file by standing in for the browser connection. ReportToFile puts
 * an HTML writer on a FileClientWriter, sets format and head before it dispatches the page, and
 * then flushes and closes the file. The size limit works through an exception, which ends the
 * rendering from inside a write.
 */
#include "WebReports/Web/ReportFiles/ReportFileWriters.h"

#include "Sharewell/Files/FilePaths.h"
#include "WebReports/Base/Request/Cookies.h"
#include "WebReports/Base/Request/URLParameters.h"
#include "WebReports/Data/Users/WebReportsUser.h"
#include "WebReports/Web/Html/WebReportsHTML.h"
#include "WebReports/Web/Router/Dispatch.h"

// With the reserve of 54 bytes a limit of 60 leaves 6. A limit of 54 or less becomes 1, since 0
// would mean no limit.
FileClientWriter::FileClientWriter(FileWritingPath& file, std::uint32_t startPosition, std::uint32_t limit)
    : writer_(file, startPosition),
      limit_(limit == 0 ? 0 : (limit > kNoticeReserve ? limit - kNoticeReserve : 1)),
      written_(startPosition) {}

bool FileClientWriter::Write(const void* data, std::size_t length) {
    const char* bytes = static_cast<const char*>(data);
    if (limit_ != 0 && written_ >= limit_) throw FileSizeLimitException();
    // Added in 64 bits so that a large length cannot wrap around and slip under the limit. The
    // check above guarantees written_ < limit_, so the subtraction below cannot go negative.
    if (limit_ != 0 && static_cast<std::uint64_t>(written_) + length >= limit_) {
        const std::uint32_t fits = limit_ - written_;
        writer_.Write(ConstData(bytes, bytes + fits));
        written_ = limit_;
        throw FileSizeLimitException();
    }
    writer_.Write(ConstData(bytes, bytes + length));
    written_ += static_cast<std::uint32_t>(length);
    return true;
}

bool FileClientWriter::Read(void*, std::size_t, std::size_t& bytesRead) {
    bytesRead = 0;
    return false;
}

bool FileClientWriterTee::Write(const void* data, std::size_t length) {
    const bool first = first_ == nullptr || first_->Write(data, length);
    // Kept as a statement of its own: joined to the first by && it would be skipped when the first
    // writer fails.
    const bool second = second_ == nullptr || second_->Write(data, length);
    return first && second;
}

bool FileClientWriterTee::Read(void*, std::size_t, std::size_t& bytesRead) {
    bytesRead = 0;
    return false;
}

void ApplyReportFileFormat(std::string_view format, WebReportsHTML& writer) {
    writer.SetOutputMode(format == "CSV" ? kOutputCSV : kOutputPrintable);
}

void ReportToFile(WebReportsDataContext& context, const URLParameters& parameters, const WebReportsUser& user,
                  const FileLocation& path, std::string_view format) {
    // The page works on copies, so the caller's parameters and user stay as they were and can
    // serve for another report.
    URLParameters copied = parameters;
    WebReportsUser copiedUser = user;
    FileWritingPath file(path);
    FileClientWriter output(file, 0, 0);
    WebReportsHTML writer(output);
    ApplyReportFileFormat(format, writer);
    writer.SetOmitHTTPHead(true);
    // Cookies the page sets end with this call, as a file has no browser to receive them.
    CookieJar cookies;
    DispatchPage(writer, context, copied, copiedUser, cookies, true);
    output.Flush();
    file.Close();
}
