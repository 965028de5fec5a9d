/*
 * Answers a request for a site's directory listing over HTTP, either with the listing file, with
 * an empty up-to-date reply or with an HTML error page. ServeSiteDirectory checks the name, then
 * ReadSiteConfigurationFile turns it into a listing path, a size and a version, which decide
 * between the empty reply and the file. The work is ordered so that configuration, opening and
 * first read come before the first byte of the listing reply, because an error page can replace
 * the reply only until then. After that point a failure is just reported through the writer. No
 * state is kept between requests.
 */
#include "RootServer/GatherCommands/SiteDirectoryService.h"

#include <array>
#include <cstring>

#include "RootServer/PlugIn/GatherReplyTemplates.h"
#include "Sharewell/Base/DataInterfaces.h"
#include "Sharewell/Base/TextUtilities.h"
#include "Sharewell/Files/FileItem.h"
#include "Sharewell/Files/FilePaths.h"
#include "Sharewell/Paths/InstallationRoot.h"
#include "Sharewell/Settings/Configuration.h"
#include "Sharewell/Time/Clock.h"
#include "Sharewell/Time/HTTPDate.h"
#include "Sharewell/Time/TimeText.h"
#include "Sharewell/Time/ZonedTime.h"

namespace {

// Bounds the configuration path as well as the version line and the listing path taken from the
// file.
constexpr std::size_t kPathLimit = 1024;
constexpr std::size_t kConfigurationLimit = 3072;
constexpr std::size_t kChunk = 16384;
constexpr std::size_t kHeadBuffer = 8192;

struct Times {
    std::string serverDate;  // "05 Jan 2026 13:04:05 +0000"
    std::string httpDate;    // "Mon, 05 Jan 2026 13:04:05 GMT"
};

Times CurrentTimes() {
    // One instant feeds both texts, so the two date headers of a reply cannot differ by a second.
    // The offset 0 matches the fixed "+0000" and "GMT" endings.
    const ZonedTime now = ZonedTime::FromInstant(GetCurrentInstant(), 0);
    char text[64];
    std::snprintf(text, sizeof text, "%02d %s %04d %02d:%02d:%02d", now.day, MonthName(now.month),
                  static_cast<int>(now.year), now.hour, now.minute, now.second);
    Times times;
    times.serverDate = std::string(text) + " +0000";
    times.httpDate = std::string(DayOfWeekName(now.GetWeekday())) + ", " + text + " GMT";
    return times;
}

// Returns true when the page was written, so true from here does not mean that a listing was
// served. A status other than 404 goes out as 200. With an empty message the page shows "Error",
// while the report still gets the empty text.
bool SendSiteDirectoryPage(int status, ClientWriter& writer, bool withBody, const std::string& message) {
    std::string body;
    if (withBody) {
        body =
            "<HTML><HEAD>\r\n<TITLE>Patchsite Configuration problem</TITLE>\r\n</HEAD><BODY>\r\n<H1>Error "
            "providing site directory.</H1>\r\nThe requested Patchsite cannot be serviced by this server.<P>\r\n" +
            EscapeHTML(ConstData(message.empty() ? std::string("Error") : message)).str() + "\r\n</BODY></HTML>\r\n";
    }
    const std::string head = std::string("HTTP/1.1 ") + (status == 404 ? "404\r\n" : "200\r\n") +
                             "Date: " + CurrentTimes().httpDate +
                             "\r\nMIME-Version: 1.0\r\nContent-Type: text/html\r\nCache-Control: no-cache\r\n"
                             "Cache-Control: private\r\nExpires: 0\r\nPragma: no-cache\r\nContent-Length: " +
                             std::to_string(body.size()) + "\r\n\r\n";
    // The limits are exclusive: a body of 8191 bytes passes and 8192 does not, and head and body
    // together may reach 16383. On refusal nothing has been written yet.
    if (body.size() >= kHeadBuffer || head.size() + body.size() >= 2 * kHeadBuffer) {
        writer.Report(0, "Header block too large.");
        return false;
    }
    const std::string reply = head + body;
    if (!writer.Write(reply.data(), reply.size())) {
        writer.Report(0, "Unable to WriteClient");
        return false;
    }
    writer.Report(status, message.c_str());
    return true;
}

std::string Trim(const std::string& text) {
    const char* blanks = " \t\r\n";
    const std::size_t first = text.find_first_not_of(blanks);
    // Without this test an all-blank text would reach substr with npos as its start, which throws.
    // An empty result is what the callers test for.
    if (first == std::string::npos) return std::string();
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

// The first two lines; a line ends at CR LF, LF CR, a lone CR or LF.
void SplitTwoLines(const std::string& text, std::string& first, std::string& second) {
    std::size_t at = 0;
    std::string* lines[2] = {&first, &second};
    for (std::string* line : lines) {
        const std::size_t end = text.find_first_of("\r\n", at);
        *line = text.substr(at, end == std::string::npos ? std::string::npos : end - at);
        if (end == std::string::npos) {
            // With no line end left, the next round searches from the end of the text and yields
            // an empty line, so a one-line file gives an empty second line.
            at = text.size();
            continue;
        }
        at = end + 1;
        // Only a differing second character belongs to the same line end. "7\r\nD" skips both and
        // gives "7" and "D", whereas "7\n\nD" keeps the second LF as its own end and gives "7" and
        // an empty line.
        if (at < text.size() && (text[at] == '\r' || text[at] == '\n') && text[at] != text[end]) ++at;
    }
}

struct SiteConfiguration {
    std::string listing;
    std::uint64_t listingSize = 0;
    std::string version;
};

// The listing's path and size and the version line; false after the failure
// page went out.
bool ReadSiteConfigurationFile(ClientWriter& writer, const std::string& name, const std::string& query, bool isAgent,
                               const char* directoryKind, SiteConfiguration& configuration) {
    const int status = isAgent ? 404 : 200;
    // Lets each check below send its page and leave with false in one statement.
    const auto fail = [&](const char* message) {
        SendSiteDirectoryPage(status, writer, true, message);
        return false;
    };
    // rfind with position 0 tests for a prefix: "listvnx&a" selects ".vnx", "a=listvnx" does not.
    const char* extension = query.rfind("listvnx", 0) == 0 ? ".vnx" : ".vng";
    const std::string fallback = InstallationPath("vantrelserver/vnconfig");
    const std::string location =
        ConfigurationString(1, "Vantrel Server", "VNGather", "VNGather Location", fallback.c_str()).GetText();
    // The 2 covers the slash and one spare character. A location of 1000 and a name of 18 with the
    // 4-character extension make exactly 1024 and pass; a name of 19 fails.
    if (location.empty() || location.size() + name.size() + std::strlen(extension) + 2 > kPathLimit)
        return fail("Site configuration file does not exist.");
    const FileLocation path(location + "/" + name + extension);
    const FileItem item = FileItem::FileItemAt(path);
    if (!item.IsFound() || !item.IsRegularFile()) return fail("Site configuration file does not exist.");
    if (item.GetSize() == 0) return fail("Site configuration file too empty.");
    // Checked before the buffer is allocated, so the whole file, at most 3071 bytes, can be read
    // in one call.
    if (item.GetSize() >= kConfigurationLimit) return fail("Configuration file too big for reading.");
    std::string text(static_cast<std::size_t>(item.GetSize()), '\0');
    try {
        FileReadingPath file(path);
        // A short read counts as a failure, since a cut-off file could yield a shortened path or
        // version.
        if (file.ReadAt(0, MutableData(text.data(), text.size())) != text.size())
            return fail("Unable to read configuration file.");
    } catch (...) {
        return fail("Unable to open configuration file for reading.");
    }
    std::string versionLine, directoryLine;
    SplitTwoLines(text, versionLine, directoryLine);
    versionLine = Trim(versionLine);
    directoryLine = Trim(directoryLine);
    if (versionLine.empty()) return fail("Server version line must not be empty.");
    if (versionLine.size() >= kPathLimit) return fail("Server version line too long.");
    if (directoryLine.empty()) return fail("Server Directory line must not be empty.");
    const bool isSigned = directoryKind != nullptr && std::strcmp(directoryKind, "signed") == 0;
    // The suffix is appended without a separator, so the directory line must bring its own:
    // "D:/sites/a/" gives "D:/sites/a/__sdirlist", but "D:/sites/a" gives "D:/sites/a__sdirlist".
    // A null kind counts as unsigned.
    configuration.listing = directoryLine + (isSigned ? "__sdirlistc" : "__sdirlist");
    if (configuration.listing.size() >= kPathLimit) return fail("Unable to build server location path.");
    const FileItem listing = FileItem::FileItemAt(FileLocation(configuration.listing));
    if (!listing.IsFound()) return fail("Unable to stat directory listing.");
    if (listing.GetSize() == 0) return fail("Empty directory listing file.");
    // This size becomes the Content-Length and the end mark of the send loop, so it is taken once
    // and not asked for again.
    configuration.listingSize = listing.GetSize();
    configuration.version = versionLine;
    return true;
}

}  // namespace

bool ServeSiteDirectory(ClientWriter& writer, const std::string& siteName, const std::string& query,
                        const char* clientSiteVersion, const char* clientValid, const char* directoryKind,
                        const char* userAgent) {
    // A missing user agent becomes an empty text and is treated as a non-agent, which gets its
    // error pages with status 200.
    const std::string agent = userAgent ? userAgent : "";
    const bool isAgent = agent.find("Vantrel") != std::string::npos;
    const int failureStatus = isAgent ? 404 : 200;
    std::string name = siteName;
    // One leading slash is dropped: "/site" becomes "site", while "//site" keeps a slash and is
    // refused below.
    if (!name.empty() && name.front() == '/') name.erase(0, 1);
    if (name.empty()) return SendSiteDirectoryPage(failureStatus, writer, true, "Site not specified in query.");
    if (name == "-v") return SendSiteDirectoryPage(failureStatus, writer, true, "vngather isapi version 7.0.9.110");
    // The name becomes part of a file path, so it must stay a single component. Barring the dot
    // also refuses names that bring their own extension.
    if (name.find_first_of("/\\.") != std::string::npos)
        return SendSiteDirectoryPage(failureStatus, writer, true, "Sitename contains illegal characters.");
    // Answered before the configuration is read, so this reply says nothing about whether the site
    // exists.
    if (isAgent && agent.find("VNTGather") != std::string::npos && query.empty()) {
        const std::string reply = "HTTP/1.1 200\r\nContent-Length: 0\r\n\r\n";
        if (!writer.Write(reply.data(), reply.size())) return false;
        writer.Report(200, "<client up to date>");
        return true;
    }
    SiteConfiguration configuration;
    if (!ReadSiteConfigurationFile(writer, name, query, isAgent, directoryKind, configuration)) return false;
    const Times times = CurrentTimes();
    // Ends right after the length header's name; each branch below appends its number and the end
    // of the head.
    const std::string head = std::string(kGatherReplyStatusLine) + kGatherReplyDateHeader + times.httpDate + "\r\n" +
                             kGatherReplyFixedHeaders + kGatherReplyDirectoryDateHeader + times.serverDate +
                             kGatherReplyLengthHeader;
    // Both conditions are needed, and the match is exact. The held version was trimmed but the
    // client's was not, so a trailing blank there leads to the full listing.
    const bool upToDate = clientValid != nullptr && std::strcmp(clientValid, "true") == 0 &&
                          clientSiteVersion != nullptr && configuration.version == clientSiteVersion;
    if (upToDate) {
        const std::string reply = head + "0" + kGatherReplyHeadEnd;
        if (!writer.Write(reply.data(), reply.size())) {
            writer.Report(0, "Unable to WriteClient (even though client is up to date)");
            return false;
        }
        writer.Report(200, "Client is up to date");
        return true;
    }
    FileReadingPath file;
    try {
        file.Open(FileLocation(configuration.listing));
    } catch (...) {
        return SendSiteDirectoryPage(failureStatus, writer, true, "Unable to open directory listing.");
    }
    std::array<char, kChunk> chunk;
    std::size_t count = 0;
    try {
        count = file.ReadAt(0, MutableData(chunk.data(), chunk.size()));
    } catch (...) {
        return SendSiteDirectoryPage(failureStatus, writer, true, "Error reading directory listing.");
    }
    if (count == 0) return SendSiteDirectoryPage(failureStatus, writer, true, "Empty directory listing.");
    const std::string full = head + std::to_string(configuration.listingSize) + kGatherReplyHeadEnd;
    if (full.size() >= kHeadBuffer)
        return SendSiteDirectoryPage(failureStatus, writer, true, "Header block is too large.");
    // The file may have grown since its size was taken. If 100 was announced and 500 bytes were
    // read, just 100 are sent, as Content-Length promises.
    const std::size_t first = static_cast<std::size_t>(std::min<std::uint64_t>(count, configuration.listingSize));
    const std::string opening = full + std::string(chunk.data(), first);
    if (!writer.Write(opening.data(), opening.size())) {
        writer.Report(0, "Unable to WriteClient");
        return false;
    }
    std::uint64_t sent = first;
    // For a listing of 20000 bytes the opening carries 16384 and the loop asks for the remaining
    // 3616. Error pages are no longer possible here, because the head with its length is already
    // out.
    while (sent < configuration.listingSize) {
        std::size_t read = 0;
        try {
            read = file.ReadAt(sent, MutableData(chunk.data(), static_cast<std::size_t>(std::min<std::uint64_t>(
                                                                   chunk.size(), configuration.listingSize - sent))));
        } catch (...) {
            writer.Report(0, "Unable to ReadFile");
            return false;
        }
        // A file that shrank meanwhile yields no more bytes; without this exit the loop would
        // never end.
        if (read == 0) {
            writer.Report(0, "Unable to ReadFile");
            return false;
        }
        if (!writer.Write(chunk.data(), read)) {
            writer.Report(0, "Unable to WriteClient in loop.");
            return false;
        }
        // Advances by what was really read, so a short read is continued at the right offset.
        sent += read;
    }
    writer.Report(200, "Sent signed directory listing");
    return true;
}
