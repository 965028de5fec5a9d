/*
 * Answers the HTTP control commands of site gathering: the last path segment picks the command,
 * and the query carries a bare argument or named values. DispatchGatherMirrorNewCommand splits the
 * URL, runs Dispatch, and turns a MirrorGatherError thrown anywhere below it into a logged reply
 * with that error's code. Small answers go through SendConfigurationMessage, while the two report
 * pages write their own head and body straight to the client. Lasting state sits in GatherState
 * and in the site loader's trigger flag. Commands that change subscriptions check the peer's
 * address before they look at the method, the argument or the body.
 */
#include "RootServer/GatherCommands/GatherMirrorCommands.h"

#include <array>
#include <vector>

#include "RootServer/CGI/CGIQuery.h"
#include "RootServer/ClientRegister/ClientRegistrationList.h"
#include "RootServer/ClientRegister/PeerAccess.h"
#include "RootServer/ClientRegister/RegistrationTakeovers.h"
#include "RootServer/Gather/GatherErrors.h"
#include "RootServer/Gather/GatherPeers.h"
#include "RootServer/Gather/GatherSettings.h"
#include "RootServer/Gather/GatherState.h"
#include "RootServer/Gather/MastheadLookup.h"
#include "RootServer/Gather/SiteGatherJob.h"
#include "RootServer/GatherCommands/GatherCommands.h"
#include "RootServer/MirrorRequest/GatherLog.h"
#include "RootServer/PlugIn/PlugInLogFunctor.h"
#include "Sharewell/Base/Numerals.h"
#include "Sharewell/Base/TextCompare.h"
#include "Sharewell/Base/TextUtilities.h"
#include "Sharewell/Files/FileWriter.h"
#include "Sharewell/Files/TemporaryFiles.h"
#include "Sharewell/HTTP/Reply/ClientReply.h"
#include "Sharewell/Settings/Configuration.h"
#include "Sharewell/Time/Clock.h"
#include "Sharewell/Time/TimeText.h"
#include "Sharewell/URL/URLInfo.h"
#include "Sharewell/URL/URLResolution.h"
#include "Windows/GetPost/GetPost.h"

namespace {

// Limit for the extra headers and for the body, checked separately; a text of exactly this length
// is already refused.
constexpr std::size_t kMessageBuffer = 10240;
constexpr std::size_t kBodyPiece = 16384;
constexpr std::uint32_t kLoopback = 0x7F000001;

// Follows the status line and Date that WriteReportStart writes. The blank line inside it ends the
// headers, so whatever is written afterwards is page content.
const char* const kReportHead =
    "STATUS: 200\r\nMIME-Version: 1.0\r\nContent-Type: text/html\r\nCache-Control: no-cache\r\nCache-Control: "
    "private\r\nExpires: 0\r\nPragma: no-cache\r\n\r\n<HTML><HEAD>\r\n<TITLE>Gather Status Report</TITLE>\r\n</HEAD>"
    "<BODY>\r\n<P><BIG><DIV ALIGN=CENTER>Gather Status Report</DIV></BIG>\r\n<STYLE TYPE=\"text/css\">\r\n<!--\r\n"
    ".indented\r\n   {\r\n   padding-left: 20pt;\r\n   padding-right: 20pt;\r\n   }\r\n-->\r\n</STYLE>\r\n";

std::string Html(const std::string& text) { return EscapeHTML(ConstData(text)).str(); }

std::string LowerCase(std::string text) {
    for (char& c : text) c = AsciiLower(c);
    return text;
}

std::string Decode(const std::string& text) { return URLDecodeText(StringPL(text)).str(); }

// The request path's last segment (decoded, lower-cased) and the decoded
// query text.
struct CommandParts {
    std::string word;
    // Kept apart from the text so that commands taking a bare argument can refuse a request
    // without a query.
    bool hasQuery = false;
    std::string query;
};

// The path is cut at its last slash before decoding, so an encoded slash does not split it.
// "/VNTGatherMirrorNew/-VERSION" gives "-version", and "/VNTGatherMirrorNew/" gives an empty word,
// which Dispatch answers with the status report.
CommandParts SplitCommand(const std::string& url) {
    CommandParts parts;
    const URLInfo info(ConstData(url.data(), url.size()));
    const std::string path = info.HasPath() ? info.GetPath().ToString() : std::string();
    const std::size_t slash = path.rfind('/');
    parts.word = LowerCase(Decode(slash == std::string::npos ? path : path.substr(slash + 1)));
    parts.hasQuery = info.HasQuery();
    // The query is decoded as one piece because -status, -update and -delete take a bare site URL
    // there. Commands with named values use ReadQueryValues on the undecoded URL instead, so an
    // encoded "&" inside a value does not split it.
    if (parts.hasQuery) parts.query = Decode(info.GetQuery().ToString());
    return parts;
}

// A null method matches nothing, so the callers refuse such a request with code 9.
bool IsMethod(const char* method, const char* expected) {
    return method != nullptr && EqualsIgnoringCase(ConstData(method), ConstData(expected));
}

// The reply of every command but the report pages: a small HTML page. The
// callers escape the values they put into the message.
void SendConfigurationMessage(const std::string& message, int status, ClientWriter& writer, std::int32_t code,
                              std::uint32_t detail) {
    std::string extra = "STATUS: " + std::to_string(status) + "\r\n";
    // Code 0 leaves the header out. Otherwise it holds code and detail, as in "3,1" for a site in
    // state 3 with version 1.
    if (code != 0)
        extra += "x-vnt-gather-mirror-status: " + std::to_string(code) + "," + std::to_string(detail) + "\r\n";
    const std::string body = "<HTML><HEAD>\r\n<TITLE>Configuration message</TITLE>\r\n</HEAD><BODY>\r\n<P>\r\n" +
                             message + "\r\n</BODY></HTML>\r\n";
    // Checked before anything is sent, so a message that is too long raises an exception instead
    // of going out cut short.
    if (extra.size() >= kMessageBuffer || body.size() >= kMessageBuffer)
        throw ExceptionPL("Creating message would overflow buffer.");
    SendClientReply(writer, ConstData(body), extra.c_str(), status, false, kHTMLContentType);
}

void Reply(ClientWriter& writer, const std::string& message, std::int32_t code, std::uint32_t detail = 0) {
    SendConfigurationMessage(message, 200, writer, code, detail);
}

void RequireGet(const char* method) {
    if (!IsMethod(method, "get")) throw MirrorGatherError(9, "Incorrect submit method. (GET required)");
}

// Prints the address from the highest byte down: 0x7F000002 becomes 127.0.0.2. The word is the
// command name supplied by the calling code, not text from the request.
[[noreturn]] void RefusePeer(const GatherMirrorNewRequest& request, const std::string& word) {
    const std::uint32_t a = request.clientAddress;
    const std::string address = std::to_string(a >> 24) + "." + std::to_string((a >> 16) & 255) + "." +
                                std::to_string((a >> 8) & 255) + "." + std::to_string(a & 255);
    throw MirrorGatherError(6, "This server does not take " + word + " requests from " + address + ".");
}

// Call this before reading the body or changing state, so that a refused peer gets code 6 and has
// no other effect.
void RequireControlPeer(const GatherMirrorNewRequest& request, const std::string& word) {
    if (!IsControlPeerAllowed(request.clientAddress)) RefusePeer(request, word);
}

// The root servers of the replication server list pass a trigger on to each
// other: a host of that list may send one.
bool IsReplicationServerHost(std::uint32_t peerAddress) {
    return IsReplicationServerAddress(peerAddress, ClientRegistrationList::The());
}

void Write(ClientWriter& writer, const std::string& text) { writer.Write(text.data(), text.size()); }

void WriteReportStart(ClientWriter& writer) {
    Write(writer, "HTTP/1.1 200 OK\r\nDate: " + FormatInstant(GetCurrentInstant(), 0) + "\r\n");
    Write(writer, kReportHead);
}

// One snapshot of the site map serves all three passes, so the sections draw on the same sites.
// The status is read again in each pass, so the page does not show a single instant.
void WriteGatherStatusReport(GatherState& state, ClientWriter& writer) {
    WriteReportStart(writer);
    const SiteIdMap::Entries sites = state.GetSiteIdMap().Snapshot();
    struct Section {
        const char* heading;
        // 0 takes status code 18, 1 takes codes 3 and 4, and 2 takes code 2. A site with another
        // code is listed in no section.
        int kind;
    };
    for (const Section& section : {Section{"<P><b>Failed:</b>\r\n", 0}, Section{"<P><b>Ready:</b>\r\n", 1},
                                   Section{"<P><b>In Process:</b>\r\n", 2}}) {
        Write(writer, section.heading);
        Write(writer, "<DIV CLASS=\"indented\">\r\n");
        for (const auto& [url, id] : sites) {
            const SiteStatusReport report = state.GetStatus(url);
            const std::string time = FormatInstant(report.time, 0);
            const std::string head = "<P><pre>Id: " + std::to_string(id) + "\tDate: " + time;
            // Only failed sites show the status text; it can contain a URL, so it is escaped like
            // the URL itself.
            if (section.kind == 0 && report.code == 18) {
                Write(writer,
                      head + "\r\nUrl: " + Html(url) + "\r\nError Message: " + Html(report.text) + "\r\n</pre><br>");
            } else if (section.kind == 1 && (report.code == 3 || report.code == 4)) {
                Write(writer, head + "\tVersion: " + std::to_string(report.version) + "\r\nUrl: " + Html(url) +
                                  "\r\n</pre><br>");
            } else if (section.kind == 2 && report.code == 2) {
                Write(writer, head + "\r\nUrl: " + Html(url) + "\r\n</pre><br>");
            }
        }
        Write(writer, "</DIV></P>\r\n");
    }
    // Registrations that took another address's computer id: the protocol
    // allows them, the log names both addresses of each.
    Write(writer,
          "<P><b>Registration take-overs:</b> " + std::to_string(GetRegistrationTakeoverCount()) + "\r\n</P>\r\n");
    Write(writer, "</BODY></HTML>\r\n");
    writer.Report(200, "Gather Status Report");
}

void HandleGatherAllCommand(GatherState& state, ClientWriter& writer) {
    WriteReportStart(writer);
    Write(writer,
          "<P><b>Triggering a gather of the latest version of all currently present sites...</b></P>\r\n<DIV "
          "CLASS=\"indented\">\r\n");
    for (const auto& [url, id] : state.GetSiteIdMap().Snapshot()) {
        Write(writer, "<P><pre>Starting gather of site \"" + Html(url) + "\" (site id: " + std::to_string(id) +
                          ")\r\n</pre></P>");
        // The page has already begun, so an exception leaving the loop would cut it short and
        // leave the remaining sites unasked.
        try {
            RequestSiteGather(state, url, VersionOrCRC());
        } catch (...) {
            // A site that cannot be queued now is asked for again later.
            GatherLogCurrentException("Unable to queue the gather of site " + url);
        }
        Write(writer, "<P><pre>\tAsked parent for latest version.\r\n\r\n\r\n</pre></P>");
    }
    Write(writer, "</DIV></P>\r\n</BODY></HTML>\r\n");
    writer.Report(200, "Gather of all sites requested");
}

// Reads the request body into the temporary file, in pieces of at most 16 KB.
void ReceiveMastheadUpload(ClientWriter& writer, std::int64_t contentLength, const FileLocation& target) {
    try {
        FileWriter file(target);
        std::array<char, kBodyPiece> piece;
        std::int64_t received = 0;
        bool first = true;
        // The last piece is cut to what remains, so no byte past the announced length is asked
        // for: 40000 bytes are read as 16384, 16384 and 7232.
        while (received < contentLength) {
            const std::size_t asked = static_cast<std::size_t>(
                std::min<std::int64_t>(static_cast<std::int64_t>(piece.size()), contentLength - received));
            std::size_t count = 0;
            const bool read = writer.Read(piece.data(), asked, count);
            if (!read || count == 0) {
                // Only a body that yields nothing at all fails here. One that ends early is kept
                // as received, and the masthead parser then decides about it.
                if (first) throw MirrorGatherError(11, "Unable to create masthead file.");
                break;
            }
            first = false;
            file.Write(ConstData(piece.data(), count));
            received += static_cast<std::int64_t>(count);
        }
        // Closed inside the try block, so that an exception from closing also becomes code 11.
        file.Close();
    } catch (const MirrorGatherError&) {
        // Already carries its code and message, so it must pass before the catch-all below.
        throw;
    } catch (...) {
        throw MirrorGatherError(11, "Unable to create masthead file.");
    }
}

// Peer, method and length are checked before a temporary file exists. The failures that follow are
// told apart by code: 11 for receiving, 12 for parsing, 16 for the site id.
void HandleStartCommand(GatherState& state, const GatherMirrorNewRequest& request) {
    RequireControlPeer(request, "-start");
    if (!IsMethod(request.method, "post")) throw MirrorGatherError(9, "Incorrect submit method (POST required).");
    if (request.contentLength == 0) throw MirrorGatherError(10, "Missing content length or empty masthead.");
    // Must stay in scope until the masthead has been parsed, since the parser reads the upload by
    // its location.
    TemporaryFile upload;
    ReceiveMastheadUpload(request.writer, request.contentLength, upload.GetLocation());
    MastheadItem masthead;
    try {
        masthead = AddGatherMastheadFile(upload.GetLocation());
    } catch (...) {
        throw MirrorGatherError(12, "Unable to parse provided masthead.");
    }
    // Just these two exceptions mean that no id could be made; others pass through to the caller
    // unchanged.
    try {
        state.QueueGatherFromMasthead(masthead);
    } catch (const NoSiteIDMatchesURL&) {
        throw MirrorGatherError(16, "Error creating unique id.");
    } catch (const UnableToGenerateSiteID&) {
        throw MirrorGatherError(16, "Error creating unique id.");
    }
    // Code 2 matches the in-process state of the report: the gather is queued, not finished.
    // Callers poll -status until it shows 3 or 18, then commit with -update.
    Reply(request.writer, "VNTGatherMirrorNew start success", 2);
}

// Sends "forwardtrigger" instead of "trigger": the receiver sets its flag but does not forward
// again, so servers that list each other do not pass a trigger round endlessly. This server's own
// entry is skipped because its flag is already set.
void ForwardTrigger() {
    const std::uint32_t self = GetThisServerID();
    for (const auto& [id, entry] : CopyReplicationServers()) {
        if (id == self) continue;
        try {
            // The path starts with a slash, so it replaces any path in the server's URL and keeps
            // the scheme, host and port.
            const std::string url = ResolveURL(ConstData("/VNTGatherMirrorNew/-triggersiteloader?forwardtrigger"),
                                               ConstData(entry.serverURL));
            GetPostConnectionSettings settings;
            int status = 0;
            HTTPGetWithHeaders(
                url.c_str(), nullptr, nullptr, nullptr, 0, &status,
                "User-Agent: Vantrel Viravoziri Client\r\nPragma: no-cache\r\nCache-Control: no-cache\r\n", settings);
        } catch (...) {
            // A server that cannot be reached is skipped.
            GatherLogCurrentException("Unable to reach the server " + entry.serverURL);
        }
    }
}

void HandleTriggerSiteLoaderCommand(const GatherMirrorNewRequest& request, const CommandParts& parts) {
    const bool forwarded = parts.hasQuery && EqualsIgnoringCase(ConstData(parts.query), ConstData("forwardtrigger"));
    // A replication server that is not a control peer may send "forwardtrigger" and nothing else;
    // "check" and "trigger" from it are refused.
    if (!IsControlPeerAllowed(request.clientAddress) && !(forwarded && IsReplicationServerHost(request.clientAddress)))
        RefusePeer(request, "-triggersiteloader");
    if (!parts.hasQuery) throw ExceptionPL("No argument to -triggersiteloader.");
    const std::string& argument = parts.query;
    if (EqualsIgnoringCase(ConstData(argument), ConstData("check"))) {
        // Reading the flag also clears it: after one trigger the first check answers "true" and
        // the next "false". An extra caller of "check" would therefore take the signal away from
        // the site loader.
        Reply(request.writer, CheckAndClearSiteLoaderTrigger() ? "true" : "false", 1);
        return;
    }
    const bool trigger = EqualsIgnoringCase(ConstData(argument), ConstData("trigger"));
    if (!trigger && !EqualsIgnoringCase(ConstData(argument), ConstData("forwardtrigger")))
        throw MirrorGatherError(7, "Must provide \"check\" or \"trigger\" argument.");
    SetSiteLoaderTrigger();
    // The answer is written before forwarding, so it reports this server's flag alone and says
    // nothing about the others.
    Reply(request.writer, "triggerSiteLoaderFlag set", 1);
    if (trigger) ForwardTrigger();
}

// A missing name and an empty value give the same result, and the callers treat both as not
// provided.
std::string QueryValue(const std::map<std::string, std::string>& values, const char* name) {
    const auto found = values.find(name);
    return found == values.end() ? std::string() : found->second;
}

// Failures leave in two ways: a thrown MirrorGatherError is logged by the caller, while a direct
// Reply with code 6 or 7 is sent without that log entry.
void Dispatch(GatherState& state, const GatherMirrorNewRequest& request, const CommandParts& parts) {
    const std::string& word = parts.word;
    const std::string url = request.url.ToString();
    if (word.empty() || word == "-report" || word == "vntgathermirrornew.exe") {
        WriteGatherStatusReport(state, request.writer);
    } else if (word == "-version") {
        Reply(request.writer, "VNTGatherMirrorNew version 7.0.9.110", 1);
    } else if (word == "-status") {
        RequireGet(request.method);
        SiteStatusReport report;
        try {
            if (!parts.hasQuery) throw ExceptionPL("No site URL.");
            // An unknown site does not end in the catch below: GetStatus reports it as code 16
            // with a text, which is sent like any other status.
            report = state.GetStatus(parts.query);
        } catch (...) {
            throw MirrorGatherError(6, "VNTGatherMirrorNew status unknown error");
        }
        Reply(request.writer, Html(report.text), report.code, report.version);
    } else if (word == "-update") {
        RequireControlPeer(request, "-update");
        RequireGet(request.method);
        try {
            if (!parts.hasQuery) throw ExceptionPL("No site URL.");
            // Makes the gathered version the one served to agents; a site at "3,1" then reports
            // "4,1".
            state.Commit(parts.query);
        } catch (...) {
            throw MirrorGatherError(6, "VNTGatherMirrorNew update unknown error.");
        }
        Reply(request.writer, "VNTGatherMirrorNew update config success", 1);
    } else if (word == "-delete") {
        RequireControlPeer(request, "-delete");
        RequireGet(request.method);
        if (!parts.hasQuery) throw ExceptionPL("No site URL to delete.");
        // Zero means the map held no such URL, so deleting the same site twice answers 1 and then
        // 21.
        if (state.GetSiteIdMap().RemoveURL(parts.query) == 0)
            throw MirrorGatherError(21, "Error deleting from map file.");
        Reply(request.writer, "VNTGatherMirrorNew delete command success", 1);
    } else if (word == "-gatherall") {
        RequireControlPeer(request, "-gatherall");
        HandleGatherAllCommand(state, request.writer);
    } else if (word == "-gatherlatest") {
        const std::string site = QueryValue(ReadQueryValues(url), "url");
        if (site.empty()) return Reply(request.writer, "Must provide a \"url\" parameter.", 7);
        // A default VersionOrCRC names no particular version, which asks for the latest.
        RequestSiteGather(state, site, VersionOrCRC());
        Reply(request.writer, "Asked parent for latest version of site \"" + Html(site) + "\".", 1);
    } else if (word == "-gatherversion") {
        const std::map<std::string, std::string> values = ReadQueryValues(url);
        const std::string site = QueryValue(values, "url");
        const std::string versionText = QueryValue(values, "version");
        if (site.empty()) return Reply(request.writer, "Must provide a \"url\" parameter.", 7);
        if (versionText.empty()) return Reply(request.writer, "Must provide a \"version\" parameter.", 7);
        const std::uint32_t version = ParseUInt32Numeral(ConstData(versionText));
        // A missing or zero "usecrc" makes the number a plain version; any other number makes it a
        // version CRC. "version=7" asks for version 7, while "version=3405691582&useCRC=1" asks
        // for that CRC.
        const bool useCRC = ParseInt64NumeralWithDefault(ConstData(QueryValue(values, "usecrc")), 0) != 0;
        RequestSiteGather(state, site, VersionOrCRC(version, useCRC));
        Reply(request.writer, "Requested version " + std::to_string(version) + " of site \"" + Html(site) + "\".", 1);
    } else if (word == "-start") {
        HandleStartCommand(state, request);
    } else if (word == "-triggersiteloader") {
        HandleTriggerSiteLoaderCommand(request, parts);
    } else {
        Reply(request.writer, "invalid command", 6);
    }
}

}  // namespace

bool IsControlPeerAllowed(std::uint32_t peerAddress) {
    // Decided before the setting is read, so this machine keeps control whatever the list holds.
    if (peerAddress == kLoopback) return true;
    const std::string listed =
        ConfigurationString(1, "Veroridira Dezovu", "GatherService", "AllowedControlPeers", "").GetText();
    std::string host;
    const auto matches = [&]() {
        // Neighbouring separators, as in ", ", leave an empty name between them, which is skipped
        // without a lookup.
        if (host.empty()) return false;
        for (std::uint32_t address : ResolveIPv4Addresses(host))
            if (address == peerAddress) return true;
        return false;
    };
    for (char c : listed + " ") {
        if (c == ' ' || c == ',' || c == ';' || c == '\t') {
            if (matches()) return true;
            host.clear();
        } else {
            host += c;
        }
    }
    return false;
}

void DispatchGatherMirrorNewCommand(GatherState& state, const GatherMirrorNewRequest& request) {
    const CommandParts parts = SplitCommand(request.url.ToString());
    try {
        Dispatch(state, request, parts);
    } catch (const MirrorGatherError& failure) {
        request.log.LogRefusal("gather error " + std::to_string(failure.GetCode()), failure.what());
        SendConfigurationMessage(failure.what(), 200, request.writer, failure.GetCode(), 0);
    }
}
