/*
 * Answers requests to the gather mirror: two version queries, a fixed version page and the gather
 * command that hands out a site's directory listing. DispatchGatherMirrorCommand picks the
 * handler, which checks the query, looks the site up in the shared GatherState, queues a gather
 * when the site is missing or not at the expected version, and writes an HTTP reply. A
 * VNTGatherError becomes an HTML page with its code, while other exceptions go to the caller. On
 * the connection thread the gather handler may throw PlugInRequestHandedBack, and does so before
 * it changes or writes anything.
 */
#include "RootServer/GatherCommands/GatherCommands.h"

#include <sys/stat.h>

#include <array>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <optional>

#include "RootServer/CGI/CGIQuery.h"
#include "RootServer/Gather/GatherErrors.h"
#include "RootServer/Gather/GatherSettings.h"
#include "RootServer/Gather/GatherState.h"
#include "RootServer/Gather/SiteURLForms.h"
#include "RootServer/PlugIn/GatherReplyTemplates.h"
#include "RootServer/PlugIn/PlugInLogFunctor.h"
#include "RootServer/PlugIn/PlugInRequestFrame.h"
#include "RootServer/SiteListings/ManyVersionForms.h"
#include "Sharewell/Base/DataInterfaces.h"
#include "Sharewell/Base/Numerals.h"
#include "Sharewell/Base/TextCompare.h"
#include "Sharewell/Base/TextUtilities.h"
#include "Sharewell/Files/FileItem.h"
#include "Sharewell/Files/FilePaths.h"
#include "Sharewell/Files/WholeFiles.h"
#include "Sharewell/HTTP/Reply/ClientReply.h"
#include "Sharewell/Time/Clock.h"
#include "Sharewell/Time/TimeText.h"
#include "Sharewell/URL/URLBuilder.h"
#include "Sharewell/URL/URLInfo.h"

namespace {

constexpr std::size_t kReplyHeadBuffer = 8192;
constexpr std::size_t kErrorHeadBuffer = 16384;
constexpr std::size_t kListingChunk = 16384;
constexpr const char* kVersionText = "VNTGather version 7.0.9.110";
// The longest listing written on the connection manager's thread: as much
// as a plug-in's output buffer holds, so it never holds more per connection
// than a reply written from a thread of its own.
constexpr std::uint64_t kListingOnConnectionThread = 256 * 1024;

std::string Lower(std::string text) {
    for (char& c : text) c = AsciiLower(c);
    return text;
}

std::string Now() { return FormatInstant(GetCurrentInstant(), 0); }

bool HasQuery(const std::string& url) {
    const URLInfo info(ConstData(url.data(), url.size()));
    return info.HasQuery();
}

void Report(ClientWriter& writer, int status, const char* text) { writer.Report(status, text); }

// The reply of the version command and of every failure: an HTML page with
// the outcome code in x-vnt-gather-mirror-status.
void HttpResponse(ClientWriter& writer, bool isAgent, std::int32_t code, bool withBody, const std::string& message) {
    // Only agents see a failure in the HTTP status. For code 19 an agent gets 404 and a browser
    // gets 200 with the page, and both find 19 in the status header.
    const int status = (isAgent && code != 1) ? 404 : 200;
    std::string body;
    if (withBody) {
        body = code == 1
                   ? "<HTML><HEAD>\r\n<TITLE> Configuration </TITLE>\r\n</HEAD><BODY>\r\n<H1>Version</H1>\r\n<P>\r\n"
                   : "<HTML><HEAD>\r\n<TITLE> Configuration problem</TITLE>\r\n</HEAD><BODY>\r\n<H1>Error "
                     "providing site directory.</H1>\r\nThe requested Patch site cannot be serviced by this "
                     "server.<P>\r\n";
        body += EscapeHTML(ConstData(message)).str() + "(" + std::to_string(code) + ")\r\n</BODY></HTML>\r\n";
    }
    std::string head = std::string("HTTP/1.1 ") + (status == 404 ? "404\r\n" : "200\r\n") + "Date: " + Now() +
                       "\r\nMIME-Version: 1.0\r\nContent-Type: text/html\r\nCache-Control: no-cache\r\nCache-Control: "
                       "private\r\nExpires: 0\r\nPragma: no-cache\r\nContent-Length: " +
                       std::to_string(body.size());
    if (code != 0) head += "\r\nx-vnt-gather-mirror-status: " + std::to_string(code);
    head += "\r\n\r\n";
    if (body.size() >= kReplyHeadBuffer || head.size() >= kErrorHeadBuffer) {
        Report(writer, 0, "Creating message would overflow buffer.");
        throw ExceptionPL("Creating message in HttpResponse would overflow buffer.");
    }
    const std::string reply = head + body;
    if (!writer.Write(reply.data(), reply.size())) {
        Report(writer, 0, "Unable to WriteClient");
        throw ExceptionPL("Unable to WriteClient in HttpResponse.");
    }
    writer.Report(status, message.c_str());
}

// The bytes of the listings agents ask for, kept while the file stays the
// same one (device, inode, size and modification time): a listing is written
// whole under a temporary name and renamed, so a changed listing is another
// file. Only listings up to kListingOnConnectionThread, and a few of them.
class ListingBytes {
public:
    // The file's bytes; null when it is longer than kept ones may be (the
    // caller reads it itself). File errors pass on.
    std::shared_ptr<const std::string> Get(const FileLocation& listing) {
        const std::string path = listing.GetSystemPath();
        struct stat before {};
        if (::stat(path.c_str(), &before) != 0) return nullptr;  // the caller's own read reports it
        if (static_cast<std::uint64_t>(before.st_size) > kListingOnConnectionThread) return nullptr;
        {
            // The lock covers only the lookup, not the file read below, so a slow disk does not
            // hold up requests for other listings. Two threads may therefore read the same listing
            // at once; the later one replaces the entry.
            std::lock_guard<std::mutex> hold(lock_);
            const auto found = kept_.find(path);
            // The shared pointer keeps the bytes alive for a reply still sending them after the
            // entry is cleared or replaced.
            if (found != kept_.end() && Same(found->second, before)) return found->second.bytes;
        }
        auto bytes = std::make_shared<const std::string>(ReadFileToString(listing));
        // The bytes are kept only if the file looked the same before and after the read and they
        // have its full length. Otherwise an old or mixed text could be stored under the new
        // file's status and served until the next change.
        struct stat after {};
        if (::stat(path.c_str(), &after) != 0 || !SameFile(before, after) ||
            bytes->size() != static_cast<std::size_t>(after.st_size))
            return nullptr;  // changing while read: not kept
        std::lock_guard<std::mutex> hold(lock_);
        // All entries go at once when the limit is reached, even if this path is one of them. With
        // 16 entries of at most 256 KiB, the bytes kept here stay within 4 MiB.
        if (kept_.size() >= kMostKept) kept_.clear();
        kept_[path] = Entry{after, bytes};
        return bytes;
    }

private:
    static constexpr std::size_t kMostKept = 16;
    struct Entry {
        struct stat status;
        std::shared_ptr<const std::string> bytes;
    };
    static bool SameFile(const struct stat& a, const struct stat& b) {
        return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_size == b.st_size &&
               a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec;
    }
    static bool Same(const Entry& entry, const struct stat& now) { return SameFile(entry.status, now); }

    std::mutex lock_;
    std::map<std::string, Entry> kept_;
};

ListingBytes& KeptListings() {
    static ListingBytes listings;
    return listings;
}

// The head every gather reply begins with, up to the local address.
std::string ReplyHeadStart(const std::string& now, const std::string& directoryURL) {
    // Ends without a line end: whatever follows, the optional x-vntgather headers or ReplyHeadEnd,
    // begins with its own. The pieces must be joined in that order.
    return std::string(kGatherReplyStatusLine) + kGatherReplyDateHeader + now + "\r\n" + kGatherReplyFixedHeaders +
           kGatherReplyLocalAddressHeader + directoryURL + "/";
}

std::string ReplyHeadEnd(const std::string& now, const std::string& version, std::uint64_t length) {
    return "\r\nx-vnt-gather-mirror-status: 1," + version + kGatherReplyDirectoryDateHeader + now +
           kGatherReplyLengthHeader + std::to_string(length) + kGatherReplyHeadEnd;
}

// Builds the head under the state's lock, then sends the listing in one of two ways: kept bytes go
// out together with the head, while any other listing is read and written in chunks.
void ServeDirectoryListing(GatherState& state, ClientWriter& writer, const std::string& clientKey,
                           const std::string& url, bool isSigned, bool current, bool many) {
    const std::string now = Now();
    // One view of the state for the whole head: a commit meanwhile must not
    // pair one version's full site with another's listing.
    std::unique_lock<CriticalSection> view(state.GetLock());
    const std::string directory = state.GetDirectoryLocation(url, current, many);
    const std::string version = std::to_string(state.GetCurrentVersionOfSite(url, current));
    const FileLocation listing = state.GetListingPath(url, isSigned, current, many);
    // Fetched while the view is held, so the length and the URLs in the head describe one state.
    // Null means too long, changing or without a status, and the file is then read directly.
    const std::shared_ptr<const std::string> kept = KeptListings().Get(listing);
    std::optional<FileReadingPath> file;
    if (!kept) file.emplace(listing);
    const std::uint64_t size = kept ? kept->size() : file->GetSize();
    // Refused before anything is written, so the dispatcher can still answer with an error page.
    // It also leaves a length of 0 to mean an up-to-date client.
    if (size == 0) throw VNTGatherError(8, "Empty directory listing.");
    std::string head = ReplyHeadStart(now, directory);
    if (many) {
        head += "\r\nx-vntgather-fullsite-url:" + state.GetFullSiteURL(url);
        head += "\r\nx-vntgather-fullsite-size:" + std::to_string(state.GetFullSiteSize(url));
        head += "\r\nx-vntgather-single-fullsite-url:" + state.GetSingleFullSiteURL(url);
        head += "\r\nx-vntgather-single-fullsite-size:" + std::to_string(state.GetSingleFullSiteSize(url));
        if (state.HasDiffSiteURL(url, clientKey)) {
            head += "\r\nx-vntgather-diffsite-url:" + state.GetDiffSiteURL(url, clientKey);
            head += "\r\nx-vntgather-diffsite-size:" + std::to_string(state.GetDiffSiteSize(url, clientKey));
        }
        head += "\r\nx-vntgather-mdirlist-url:" + state.GetManyDirListURL(url);
        head += "\r\nx-vntgather-alldiffs-url:" + state.GetAllDiffsURL(url);
    }
    head += ReplyHeadEnd(now, version, size);
    // Released before the network write, so a slow client does not block others that need the
    // state.
    view.unlock();
    // Must precede adding the kept bytes: the limit is for the head alone, and a listing may be
    // far longer.
    if (head.size() >= kReplyHeadBuffer) throw VNTGatherError(8, "Buffer too small.");
    if (kept) head += *kept;
    if (!writer.Write(head.data(), head.size())) {
        Report(writer, 0, "Unable to WriteClient");
        throw ExceptionPL("Unable to WriteClient");
    }
    std::array<char, kListingChunk> chunk;
    // Kept bytes have gone out with the head, so the loop is skipped; file is empty in that case
    // and must not be used. Otherwise a listing of 40000 bytes can take three passes of 16384,
    // 16384 and 7232.
    std::uint64_t sent = kept ? size : 0;
    while (sent < size) {
        const std::size_t count = file->ReadAt(
            sent,
            MutableData(chunk.data(), static_cast<std::size_t>(std::min<std::uint64_t>(chunk.size(), size - sent))));
        if (count == 0) break;
        if (!writer.Write(chunk.data(), count)) {
            Report(writer, 0, "Unable to WriteClient in ServeDirectoryListing loop.");
            throw ExceptionPL("Unable to WriteClient in ServeDirectoryListing loop.");
        }
        sent += count;
    }
    Report(writer, 200, "Sent signed directory listing");
}

// Sends the head of a gather reply with length 0 and no body, which tells the client that its own
// copy matches. The full-site URL and size are added for many-version clients only.
void ServeClientIsUpToDate(GatherState& state, ClientWriter& writer, bool withFullSite, const std::string& url) {
    const std::string now = Now();
    std::string head = ReplyHeadStart(now, state.GetDirectoryLocation(url, false, withFullSite));
    if (withFullSite) {
        head += "\r\nx-vntgather-fullsite-url:" + state.GetFullSiteURL(url);
        head += "\r\nx-vntgather-fullsite-size:" + std::to_string(state.GetFullSiteSize(url));
    }
    head += ReplyHeadEnd(now, std::to_string(state.GetCurrentVersionOfSite(url, false)), 0);
    if (head.size() >= kReplyHeadBuffer) throw VNTGatherError(8, "Buffer too small.");
    if (!writer.Write(head.data(), head.size())) {
        Report(writer, 0, "Unable to WriteClient (even though client is up to date)");
        throw ExceptionPL("Unable to WriteClient (even though client is up to date)");
    }
    Report(writer, 200, "Client is up to date");
}

void CheckQueryAndMethod(const std::string& url, const char* method) {
    if (!HasQuery(url)) throw VNTGatherError(7, "Missing required parameter(s).");
    if (method == nullptr || !EqualsIgnoringCase(ConstData(method), ConstData("get")))
        throw VNTGatherError(9, "Incorrect submit method.");
}

std::string Value(const std::map<std::string, std::string>& values, const char* name) {
    const auto found = values.find(name);
    return found == values.end() ? std::string() : found->second;
}

// Settles first whether ManyVersions or plain versions are compared, then hands back what is too
// long for the connection thread, then handles version conflicts, queues gathers and replies.
// Steps ahead of the hand-back must not change the state, because a handed-back request is handled
// anew on another thread.
void HandleGatherCommand(GatherState& state, const GatherMirrorRequest& request, const std::string& url, bool isAgent) {
    CheckQueryAndMethod(url, request.method);
    const std::map<std::string, std::string> values = ReadQueryValues(url);
    std::uint32_t localVersion =
        request.headers.siteVersion.empty() ? 0 : ParseUnsignedDecimal(ConstData(request.headers.siteVersion));
    std::uint32_t expectedVersion = 0;
    // The query overrides the header: with 5 in the header and localversion=8 the client is taken
    // to hold 8. With neither it is 0.
    if (values.count("localversion")) localVersion = ParseUnsignedDecimal(ConstData(Value(values, "localversion")));
    if (values.count("expectedversion"))
        expectedVersion = ParseUnsignedDecimal(ConstData(Value(values, "expectedversion")));
    const std::string siteURL = Value(values, "url");
    const std::string listNew = Value(values, "listnew");
    const std::string clientKey = Value(values, "manyversionsha1");
    if (siteURL.empty()) throw VNTGatherError(6, "No url parameter in URL query!");

    // Any non-empty listnew counts, but only on a server without a parent relay. When this is
    // false, the state is asked for the committed version.
    const bool current = !listNew.empty() && HasNoParentRelay();
    if (!state.HasSiteLocation(siteURL, current)) {
        // A site not held yet may have its masthead looked for on the disk:
        // not on the connection manager's thread.
        if (request.onConnectionThread) throw PlugInRequestHandedBack();
        RequestSiteGather(state, siteURL, VersionOrCRC());
        HttpResponse(request.writer, isAgent, 19, true, "Site not yet available: initiating first gather of site.");
        return;
    }
    ManyVersion manyVersion = state.GetCurrentManyVersionOfSite(siteURL, current);
    // Zeroing the ManyVersion turns useMany off, so these sites are compared and served by plain
    // version even if the client sent a key.
    if (IsHASiteURL(siteURL)) manyVersion = ManyVersion();
    const bool useMany = !clientKey.empty() && !manyVersion.IsZero();
    const bool upstreamDue = state.GetShouldGoUpstream(siteURL);
    const std::uint32_t haveVersion = state.GetCurrentVersionOfSite(siteURL, current);
    const std::uint32_t haveCRC = state.GetCurrentManyVersionCRCOfSite(siteURL, current);
    const std::uint32_t expectedOfSite = state.GetExpectedVersionOfSite(siteURL);
    const std::uint32_t expectedCRC = state.GetExpectedManyVersionCRCOfSite(siteURL);
    // have and expected must be of the same kind, both CRCs or both versions; a CRC set against a
    // version would nearly always look like a difference.
    const std::uint32_t have = useMany ? haveCRC : haveVersion;
    const std::uint32_t expected = useMany ? expectedCRC : expectedOfSite;
    const bool clientValid = request.headers.valid == "true";
    const bool isSigned = request.headers.directory == "signed";
    if (request.onConnectionThread) {
        // Before anything is changed or written: a listing longer than the
        // connection manager's thread holds goes to a thread of its own.
        const bool upToDate =
            clientValid && (useMany ? EqualsIgnoringCase(ConstData(ManyVersionKey(manyVersion)), ConstData(clientKey))
                                    : haveVersion == localVersion);
        if (!upToDate) {
            const FileItem listing = FileItem::FileItemAt(state.GetListingPath(siteURL, isSigned, current, useMany));
            if (!listing.IsFound() || listing.GetSize() > kListingOnConnectionThread) throw PlugInRequestHandedBack();
        }
    }

    // An expectedVersion of 0 means that the client named none. Say a client expects 12 while the
    // relay expects 11. If the relay has committed 10, it queues a gather and answers 22; if it
    // has committed 11, it goes on and serves that. A server without a parent relay only logs the
    // difference and goes on.
    if (expectedVersion != 0 && expectedVersion != expected && GetResolveVersionConflicts() != 0) {
        if (HasNoParentRelay()) {
            GatherLogVerbose("Request for version " + std::to_string(expectedVersion) + " of site " + siteURL +
                             ", but server has version " + std::to_string(expected) + ".");
        } else {
            const std::uint32_t committed = useMany ? state.GetCurrentManyVersionCRCOfSite(siteURL, false)
                                                    : state.GetCurrentVersionOfSite(siteURL, false);
            if (committed != expected) {
                RequestSiteGather(state, siteURL, VersionOrCRC(committed, useMany));
                HttpResponse(request.writer, isAgent, 22, true,
                             "Site not yet available: expected site version on relay did not match root version.  "
                             "Gathering new version.");
                return;
            }
        }
    }
    const VersionOrCRC wanted(expected, useMany);
    // A queued gather does not delay the reply, which is made below from the version held now.
    if (!current && expected != have) RequestSiteGather(state, siteURL, wanted);
    if (upstreamDue) RequestSiteGather(state, siteURL, wanted);
    state.MarkRequestedGather(siteURL);

    if (useMany) {
        // Read again, because another thread may have committed a version since the first look.
        const std::string held = ManyVersionKey(state.GetCurrentManyVersionOfSite(siteURL, current));
        // An equal key is not enough: unless the request marks the client's copy as valid, the
        // whole listing is sent.
        if (clientValid && EqualsIgnoringCase(ConstData(held), ConstData(clientKey))) {
            ServeClientIsUpToDate(state, request.writer, true, siteURL);
        } else {
            ServeDirectoryListing(state, request.writer, clientKey, siteURL, isSigned, current, true);
        }
        return;
    }
    if (clientValid && state.GetCurrentVersionOfSite(siteURL, current) == localVersion) {
        ServeClientIsUpToDate(state, request.writer, false, siteURL);
    } else {
        ServeDirectoryListing(state, request.writer, std::string(), siteURL, isSigned, current, false);
    }
}

// Replies with one number and queues nothing. The expected flag chooses between the version the
// site should reach and the committed one; usecrc chooses between the ManyVersion's CRC and the
// plain version.
void HandleVersionQuery(GatherState& state, const GatherMirrorRequest& request, const std::string& url, bool expected) {
    CheckQueryAndMethod(url, request.method);
    const std::map<std::string, std::string> values = ReadQueryValues(url);
    const std::string siteURL = Value(values, "url");
    const bool useCRC = ParseInt64NumeralWithDefault(ConstData(Value(values, "usecrc")), 0) != 0;
    std::uint32_t value = 0;
    if (expected) {
        value = useCRC ? state.GetExpectedManyVersionCRCOfSite(siteURL) : state.GetExpectedVersionOfSite(siteURL);
    } else {
        value = useCRC ? state.GetCurrentManyVersionCRCOfSite(siteURL, false)
                       : state.GetCurrentVersionOfSite(siteURL, false);
    }
    const std::string line = std::string(expected ? "x-vnt-siteversion" : "x-vnt-rootserver-siteversion") + ": " +
                             std::to_string(value) + "\r\n";
    SendClientReply(request.writer, ConstData(line), line.c_str(), 200, false, "Content-Type: text/plain\r\n");
}

}  // namespace

std::map<std::string, std::string> ReadQueryValues(const std::string& url) {
    std::map<std::string, std::string> values;
    const URLInfo info(ConstData(url.data(), url.size()));
    if (!info.HasQuery()) return values;
    const CGIParameterList pairs = ParseQueryParameters(info.GetQuery());
    // Names are lower-cased, which the lookups by lower-case name depend on, and a later pair
    // overwrites an earlier one: url=a&URL=b leaves url as b. Values keep their case.
    for (auto pair = pairs.begin(); pair != pairs.end(); ++pair) values[Lower(pair->first.str())] = pair->second.str();
    return values;
}

bool HasNoParentRelay() { return GetParentRelayURL().empty(); }

// Queues the site under a URL rebuilt from scheme, user information, authority and path. The query
// is dropped, so a URL ending in ?x=1 is queued without that ending.
void RequestSiteGather(GatherState& state, const std::string& url, const VersionOrCRC& requested) {
    const URLInfo info(ConstData(url.data(), url.size()));
    if (!info.HasScheme() || !info.HasHost() || !info.HasPath()) throw UnableToGenerateSiteID();
    URLBuilder builder;
    builder.SetScheme(info.GetScheme());
    if (info.HasUserInfo()) builder.SetUserInfo(info.GetUserInfo());
    builder.SetAuthority(info.GetAuthority());
    builder.AppendPath(info.GetPath());
    const std::string rebuilt = builder.TakeText();
    // With no parent relay there is nowhere to gather an ordinary site from, so the request ends
    // here without an error. Other site URLs are still queued.
    if (HasNoParentRelay() && IsOrdinarySiteURL(rebuilt)) return;
    state.QueueGatherForURL(rebuilt, requested);
}

void DispatchGatherMirrorCommand(GatherState& state, const GatherMirrorRequest& request) {
    const std::string url = request.url.ToString();
    // Decides only the HTTP status of an HttpResponse page. The match is case-sensitive and may be
    // anywhere in the header.
    const bool isAgent = request.headers.userAgent.find("Vantrel") != std::string::npos;
    try {
        if (request.command == "-version") {
            HttpResponse(request.writer, isAgent, 1, true, kVersionText);
        } else if (request.command == "-rootversion") {
            HandleVersionQuery(state, request, url, false);
        } else if (request.command == "-siteversion") {
            HandleVersionQuery(state, request, url, true);
        } else {
            // Every command other than the three above is treated as a gather, an unknown one
            // included.
            HandleGatherCommand(state, request, url, isAgent);
        }
    } catch (const VNTGatherError& failure) {
        // The VNTGatherErrors thrown by the handlers above all come before their first write, so
        // their page does not follow part of another reply. PlugInRequestHandedBack is not
        // answered here and passes through to the caller.
        request.log.LogRefusal("gather error " + std::to_string(failure.GetCode()), failure.what());
        HttpResponse(request.writer, isAgent, failure.GetCode(), true, failure.what());
    }
}
