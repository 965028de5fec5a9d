/*
 * Answers one upload POST by reading the hash, range and optional publishing name from the URL's
 * query, checking them, storing the body's range and replying with the size now held.
 * HandlePostFile runs ParseRequest, CheckRequest, StoreUploadedRange and ReplySuccess in that
 * order, so a request that fails its checks never reaches the storing call. The first two steps
 * throw a Refusal that carries the reply text; HandlePostFile turns it and other exceptions into
 * error replies.
 */
#include "RootServer/Upload/PostFile.h"

#include <cstring>
#include <exception>
#include <string>

#include "RootServer/CGI/CGIQuery.h"
#include "RootServer/PlugIn/PlugInLogFunctor.h"
#include "RootServer/PlugIn/PlugInRefusalLog.h"
#include "RootServer/Upload/UploadReceiver.h"
#include "RootServer/Upload/UploadSettings.h"
#include "Sharewell/Base/Numerals.h"
#include "Sharewell/Base/TextCompare.h"
#include "Sharewell/HTTP/Reply/ClientReply.h"
#include "Sharewell/URL/URLInfo.h"

namespace {

constexpr std::size_t kHeaderLimit = 2048;
constexpr std::size_t kBodyLimit = 1024;
constexpr const char* kOverloaded = "Error: Overloaded buffer directory. Try again later.\r\n";

// A request refused with its reply text.
struct Refusal {
    // Points to a string literal, which outlives the throw, so the handler can still send it. The
    // type is not a std::exception, so refusals skip the handler that logs.
    const char* text;
};

struct UploadRequest {
    Stringy hashType;
    Stringy hashValue;
    Stringy webName;
    std::int64_t start = 0;
    std::int64_t end = 0;
    std::int64_t total = 0;
};

bool NameIs(const StringPL& name, const char* wanted) {
    return EqualsIgnoringCase(ConstData(name.view()), ConstData(wanted));
}

bool Contains(const Stringy& text, const char* part) { return text.view().find(part) != std::string_view::npos; }

// The cast matters where char is signed: a byte such as 0xC3 would be negative there, compare
// below 0x20 and get UTF-8 names with accents refused.
bool HasControlCharacter(const Stringy& text) {
    for (const char c : text.view()) {
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
            return true;
        }
    }
    return false;
}

// Text that is no number counts as 0, so a range like "0,2,x" ends up with total 0 and
// CheckRequest refuses it.
std::int64_t ParseRangeNumber(std::string_view text) { return ParseInt64NumeralWithDefault(ConstData(text), 0); }

// For "0,99,100" the commas stand at 1 and 4, which gives start 0, end 99 and total 100. Only the
// two commas are demanded here; whether the numbers make sense is left to CheckRequest.
void ParseRange(std::string_view value, UploadRequest& request) {
    const std::size_t first = value.find(',');
    if (first == std::string_view::npos) {
        throw Refusal{"\r\nError: invalid range specification (first comma not found)\r\n"};
    }
    const std::size_t second = value.find(',', first + 1);
    if (second == std::string_view::npos) {
        throw Refusal{"\r\nError: invalid range specification (second comma not found)\r\n"};
    }
    request.start = ParseRangeNumber(value.substr(0, first));
    request.end = ParseRangeNumber(value.substr(first + 1, second - first - 1));
    request.total = ParseRangeNumber(value.substr(second + 1));
}

UploadRequest ParseRequest(const Stringy& url) {
    const URLInfo info(url.GetData());
    if (!info.HasQuery()) {
        throw Refusal{"\r\nError: no query parameters specified -- no hash value specified\r\n"};
    }
    UploadRequest request;
    // Parameters with other names are ignored, and a name met again overwrites the earlier value.
    // A malformed range throws from inside the loop, so it is reported even when the hash is
    // missing as well.
    for (const auto& pair : ParseQueryParameters(info.GetQuery())) {
        if (NameIs(pair.first, "sha1")) {
            request.hashType = Stringy("sha1");
            request.hashValue = Stringy(ConstData(pair.second.view()));
        } else if (NameIs(pair.first, "range")) {
            ParseRange(pair.second.view(), request);
        } else if (NameIs(pair.first, "wwwname")) {
            request.webName = Stringy(ConstData(pair.second.view()));
        }
    }
    return request;
}

// The first failed check decides the reply, so the order shows to clients: the name "../x" is
// reported for '..' and not for '/'. Name and hash are both checked because they become parts of
// file paths.
void CheckRequest(const UploadRequest& request) {
    if (request.hashValue.Length() == 0) {
        throw Refusal{"\r\nError: no hash value specified\r\n"};
    }
    const Stringy& name = request.webName;
    if (Contains(name, "..")) {
        throw Refusal{"\r\nError: the filename contained '..' which is not allowed.\r\n"};
    }
    if (Contains(name, "/")) {
        throw Refusal{"\r\nError: the filename contained the '/' character which is not allowed.\r\n"};
    }
    if (Contains(name, "\\")) {
        throw Refusal{"\r\nError: the filename contained the '\\' character which is not allowed.\r\n"};
    }
    if (Contains(name, ":")) {
        throw Refusal{"\r\nError: the filename contained the ':' character which is not allowed.\r\n"};
    }
    // A name that is the folder itself, or holds a NUL or other control
    // character, names no file of its own.
    if (name.view() == "." || HasControlCharacter(name)) {
        throw Refusal{"\r\nError: the filename is not a plain file name.\r\n"};
    }
    const Stringy& hash = request.hashValue;
    if (Contains(hash, ".")) {
        throw Refusal{"\r\nError: the hash value contained the '.' character which is not allowed.\r\n"};
    }
    if (Contains(hash, "/")) {
        throw Refusal{"\r\nError: the hash value contained the '/' character which is not allowed.\r\n"};
    }
    if (Contains(hash, "\\")) {
        throw Refusal{"\r\nError: the hash value contained the '\\' character which is not allowed.\r\n"};
    }
    if (Contains(hash, ":")) {
        throw Refusal{"\r\nError: the hash value contained the ':' character which is not allowed.\r\n"};
    }
    if (HasControlCharacter(hash)) {
        throw Refusal{"\r\nError: the hash value contained a control character which is not allowed.\r\n"};
    }
    if (request.total == 0) {
        throw Refusal{"\r\nError: total size of file cannot be 0 (possibly invalid or missing range value)\r\n"};
    }
    // Compared as unsigned, like the sizes below: a start of -1 becomes 2^64-1 and exceeds a
    // normal end, and a total of -1 becomes a size over the upload limit.
    if (static_cast<std::uint64_t>(request.start) > static_cast<std::uint64_t>(request.end)) {
        throw Refusal{"\r\nError: invalid range value (start > end)\r\n"};
    }
    // A range past the file's end, or a file beyond the limit, would let the
    // partial file grow without bound.
    if (static_cast<std::uint64_t>(request.end) >= static_cast<std::uint64_t>(request.total)) {
        throw Refusal{"\r\nError: invalid range value (end beyond the total size)\r\n"};
    }
    if (static_cast<std::uint64_t>(request.total) > GetUploadMaxFileSize()) {
        throw Refusal{"\r\nError: the file is larger than the upload limit.\r\n"};
    }
    // A file that cannot fit into its folder however empty would only fill it.
    if (static_cast<std::uint64_t>(request.total) > GetUploadBufferMaxSize()) {
        throw Refusal{"\r\nError: the file is larger than the buffer directory's size limit.\r\n"};
    }
    // Comes last, when the names have passed the path checks. It is told which file is uploaded,
    // since a resumed upload may go on while a new one is turned away.
    if (IsUploadBufferOverloaded(request.hashType, request.hashValue, request.webName)) {
        throw Refusal{kOverloaded};
    }
}

// With size 3, rate 25600 and chunk size 4096 the header reads "Success=3,25600,4096". Lengths are
// checked before anything is written, so an overflow here cannot leave half a reply.
bool ReplySuccess(ClientWriter& writer, std::uint64_t size) {
    const std::string numbers = FormatUnsigned64Decimal(size) + "," + FormatUnsigned64Decimal(GetUploadRate()) + "," +
                                FormatUnsigned64Decimal(GetUploadChunkSize());
    const std::string header = "x-vnt-upload-result: Success=" + numbers + "\r\n";
    const std::string body = "Success: " + numbers + "\r\n";
    if (header.size() >= kHeaderLimit || body.size() >= kBodyLimit) {
        throw BufferWriterOverflow();
    }
    return WritePlainTextResponseWithHeaders(writer, ConstData(body), header.c_str(), 200);
}

bool ReplyError(ClientWriter& writer, const std::string& text) {
    return WritePlainTextResponse(writer, ConstData(text), 200);
}

}  // namespace

bool HandlePostFile(ClientWriter& writer, const char* method, const Stringy& url, const GenericFunctor& log) {
    if (method == nullptr || !EqualsIgnoringCase(ConstData(method), ConstData("POST"))) {
        return ReplyError(writer, "\r\nError: this script only accepts POST operations\r\n");
    }
    try {
        const UploadRequest request = ParseRequest(url);
        CheckRequest(request);
        // The result is the size the server holds, not this body's length: it stays 60 when bytes
        // 100 to 249 are sent for a partial file of 60 bytes. The client can resume from there.
        const std::uint64_t size = StoreUploadedRange(writer, request.start, request.end, request.total,
                                                      request.hashType, request.hashValue, request.webName);
        return ReplySuccess(writer, size);
    } catch (const Refusal& refusal) {
        return ReplyError(writer, refusal.text);
    } catch (const UploadBufferFull&) {
        return ReplyError(writer, kOverloaded);
    } catch (const std::exception& error) {
        const std::string text = std::string("\r\nError: ") + error.what() + "\r\n";
        log.LogRefusal(RefusalReasonOfCurrentException(), text);
        return ReplyError(writer, text);
    } catch (...) {
        log.LogRefusal("an unknown exception", "Unknown exception.");
        return ReplyError(writer, "\r\nError: Unknown Exception thrown inside PostFileOut\r\n");
    }
}
