// The request slots of a connection: what is answered and how the response
// is staged and committed.

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "Sharewell/Base/DescribeCurrentException.h"
#include "Sharewell/Base/Numerals.h"
#include "Sharewell/Base/TextCompare.h"
#include "Sharewell/HTTP/Server/BodySpool.h"
#include "Sharewell/HTTP/Server/ByteRange.h"
#include "Sharewell/HTTP/Server/ConnectionHost.h"
#include "Sharewell/HTTP/Server/ContentTypes.h"
#include "Sharewell/HTTP/Server/HTTPConnection.h"
#include "Sharewell/HTTP/Server/HTTPPlugIn.h"
#include "Sharewell/HTTP/Server/HTTPServerErrors.h"
#include "Sharewell/HTTP/Server/HTTPStatusText.h"
#include "Sharewell/HTTP/Server/PlugInSlots.h"
#include "Sharewell/HTTP/Server/RequestPath.h"
#include "Sharewell/Log/StatusUpdater.h"
#include "Sharewell/Time/Clock.h"
#include "Sharewell/Time/HTTPDate.h"

namespace {

// The date of the Date header, formatted once per second.
const std::string& CurrentHTTPDate() {
    // Each thread caches its own text, so no lock is needed. The start value -1 makes the first
    // call format a date. The reference stays valid, but a later call on the same thread may
    // change the text behind it, so a caller that keeps the date must copy it.
    thread_local std::int64_t second = -1;
    thread_local std::string text;
    const Instant now = GetCurrentInstant();
    if (now.GetSeconds() != second) {
        second = now.GetSeconds();
        text = FormatHTTPDate(Instant(second * 1000000));
    }
    return text;
}

bool EqualsFoldingAsciiCase(std::string_view a, std::string_view b) {
    return EqualsIgnoringCase(ConstData(a), ConstData(b));
}

// The first segment of a path that starts with "/" ("" for "/").
std::string_view FirstSegment(std::string_view path) {
    // Only one leading "/" is dropped: "/cgi-bin/a.exe" gives "cgi-bin", and a path without a
    // further "/" is taken to its end, since find then returns npos. The result is a view into the
    // caller's text and lives no longer than that text.
    if (!path.empty() && path.front() == '/') path.remove_prefix(1);
    return path.substr(0, path.find('/'));
}

}  // namespace

void HTTPConnection::SendError(int status) {
    responseStatus_ = status;
    // Dropping the whole staged response also drops its open file and header lines, so nothing of
    // an earlier ServeFile can leak into the error answer. A caller that wants extra header lines
    // must therefore add them after this call.
    staged_.reset();
    Staged().staged = true;
    Staged().status = status;
    Staged().contentType = "text/plain";
    Staged().body = std::to_string(status) + " " + HTTPReasonPhrase(status) + "\r\n";
    if (status == 405) Staged().headerLines = "Allow: GET\r\n";
}

void HTTPConnection::HandleRequest() {
    const char* method = Active().request.MethodName();
    if (std::strcmp(method, "GET") != 0 && std::strcmp(method, "POST") != 0) {
        LogRefusal("a method other than GET and POST");
        SendError(501);
        return;
    }
    std::string path;
    if (!DecodeRequestPath(Active().request.target, path)) {
        LogRefusal("a path that is refused");
        SendError(400);
        return;
    }
    // The path goes on decoded, the URL as the client sent it. The two can differ in length, which
    // DispatchAlias has to allow for.
    Dispatch(StringPL(path), StringPL(Active().request.target), true);
}

const StringPL& HTTPConnection::GetLastFilePath() const {
    // The static empty object lets the getter return a reference when no request is active. A
    // reference to the active request's data ends with that request.
    static const StringPL kNone;
    return active_ ? active_->lastFilePath : kNone;
}

const HTTPRequest& HTTPConnection::GetRequest() const {
    static const HTTPRequest kNone;
    return active_ ? active_->request : kNone;
}

const HTTPAliasTable& HTTPConnection::GetAliasTable() const {
    static const HTTPAliasTable kNone;
    return aliasTable_ ? *aliasTable_ : kNone;
}

void HTTPConnection::AddAlias(const char* name, const char* path) {
    // The table may be shared by many connections, so it is copied and the copy extended; the
    // others keep what they had. Each call copies the whole table, which makes UseAliasTable the
    // cheaper way for a fixed set of aliases.
    auto table = aliasTable_ ? std::make_shared<HTTPAliasTable>(*aliasTable_) : std::make_shared<HTTPAliasTable>();
    table->push_back(HTTPAlias{name, path});
    aliasTable_ = std::move(table);
}

bool HTTPConnection::DispatchAlias(const StringPL& path, const StringPL& url) {
    const std::string_view pathText = path.view();
    const std::string_view segment = FirstSegment(pathText);
    const std::string_view urlText = url.view();
    const std::string_view urlPath = RequestURLPath(urlText);
    // The subtraction is valid only because urlPath is a view into urlText. It gives the number of
    // characters before the path, which are carried over unchanged.
    const std::size_t urlPathStart =
        urlPath.empty() ? urlText.size() : static_cast<std::size_t>(urlPath.data() - urlText.data());

    for (const HTTPAlias& alias : GetAliasTable()) {
        const std::string_view name = alias.name.view();
        std::string_view pathRest;
        std::string_view urlRest;
        // The path starts with "/", so a name matches here only when it has the leading "/"
        // itself. The whole URL path is then replaced and nothing of it is appended.
        if (EqualsFoldingAsciiCase(pathText, name)) {
            urlRest = std::string_view();
        } else if (!segment.empty() && EqualsFoldingAsciiCase(segment, name)) {
            // For "/reports/a" the segment has 7 characters, so the rest starts at 8 and is "/a".
            // The URL's own first segment is measured separately because it may still hold
            // escapes: in "/r%65ports/a" it has 9 characters, and the rest starts at 10. The min
            // keeps substr from throwing when the URL path is shorter.
            pathRest = pathText.substr(1 + segment.size());
            const std::string_view rawSegment = FirstSegment(urlPath);
            urlRest = urlPath.substr(std::min(urlPath.size(), 1 + rawSegment.size()));
        } else {
            continue;
        }
        std::string_view replacement = alias.path.view();
        while (!replacement.empty() && replacement.front() == '/') replacement.remove_prefix(1);
        // With the alias "vnt" for "cgi-bin/x.exe", the path "/vnt/list" becomes
        // "/cgi-bin/x.exe/list". The replacement lost its leading slashes above, so exactly one
        // stands in front of it.
        std::string newPath = "/";
        newPath += replacement;
        newPath += pathRest;
        std::string newURL(urlText.substr(0, urlPathStart));
        newURL += '/';
        newURL += replacement;
        newURL += urlRest;
        newURL += urlText.substr(std::min(urlText.size(), urlPathStart + urlPath.size()));
        // Passing false keeps an alias whose path begins with an alias name from being looked up
        // again, which could go on without end. The request counts as taken even when this
        // dispatch ends in an error answer.
        Dispatch(StringPL(newPath), StringPL(newURL), false);
        return true;
    }
    return false;
}

void HTTPConnection::Dispatch(const StringPL& path, const StringPL& url, bool firstDispatch) {
    if (firstDispatch && DispatchAlias(path, url)) return;
    std::string_view relative = path.view();
    while (!relative.empty() && relative.front() == '/') relative.remove_prefix(1);
    if (EqualsFoldingAsciiCase(FirstSegment(path.view()), "cgi-bin")) {
        // The registry key includes the first segment: "/cgi-bin/a/b.exe" is looked up as
        // "cgi-bin\a\b.exe".
        std::string name(relative);
        for (char& c : name) {
            if (c == '/') c = '\\';
        }
        HTTPPlugIn* plugIn = HTTPPlugInRegistry::Instance().Find(name);
        if (!plugIn) {
            SendError(404);
            return;
        }
        LaunchPlugIn(*plugIn, url);
        return;
    }
    ServeFile(StringPL(std::string(relative)));
}

void HTTPConnection::ServeFile(const StringPL& path) {
    std::string full;
    if (!JoinUnderRoot(settings_.serverRootPath, path.view(), full)) {
        Active().lastFilePath = StringPL();
        SendError(404);
        return;
    }
    // Recorded before the file is opened, so GetLastFilePath also names a file that turned out to
    // be missing or unreadable.
    Active().lastFilePath = StringPL(full);
    if (Active().request.method == "POST") {
        SendError(405);
        return;
    }
    // Links inside the root are followed, never out of it.
    DescriptorHandle file(OpenUnderRoot(settings_.serverRootPath, full, O_RDONLY | O_NOCTTY | O_NONBLOCK));
    if (!file.IsOpen()) {
        // errno is saved at once, before another call can change it. The errors listed below count
        // as "not found", among them ELOOP and EXDEV for links that are not followed; others, such
        // as EACCES, give 500.
        const int error = errno;
        const bool missing =
            error == ENOENT || error == ENOTDIR || error == ENAMETOOLONG || error == ELOOP || error == EXDEV;
        SendError(missing ? 404 : 500);
        return;
    }
    // The open descriptor is examined, not the path, so size and type belong to the very file that
    // is sent, even if the name is given to another file meanwhile.
    struct stat information {};
    if (::fstat(file.Get(), &information) != 0) {
        SendError(500);
        return;
    }
    // Directories and devices end here. A FIFO gets this far without blocking the manager's thread
    // because the file was opened with O_NONBLOCK.
    if (!S_ISREG(information.st_mode)) {
        SendError(404);
        return;
    }
    const auto size = static_cast<std::uint64_t>(information.st_size);
    const ByteRange range = ParseByteRange(Active().request.FindHeader("Range"), size);

    staged_.reset();
    Staged().staged = true;
    if (range.kind == ByteRange::kUnsatisfiable) {
        SendError(416);
        // Set after SendError, which starts a fresh staged response and would discard the line.
        // The client learns the real size from it.
        Staged().headerLines = "Content-Range: bytes */" + FormatUnsignedDecimal(size) + "\r\n";
        return;
    }
    Staged().contentType = ContentTypeForPath(full);
    Staged().headerLines =
        "Last-Modified: " + FormatHTTPDate(Instant(static_cast<std::int64_t>(information.st_mtime) * 1000000)) +
        "\r\nAccept-Ranges: bytes\r\n";
    // The last position in Content-Range is inclusive, hence the minus one: for a file of 1000
    // bytes, first 200 and length 100 give "bytes 200-299/1000".
    if (range.kind == ByteRange::kPartial) {
        Staged().status = 206;
        Staged().fileOffset = range.first;
        Staged().fileLength = range.length;
        Staged().headerLines += "Content-Range: bytes " + FormatUnsignedDecimal(range.first) + "-" +
                                FormatUnsignedDecimal(range.first + range.length - 1) + "/" +
                                FormatUnsignedDecimal(size) + "\r\n";
    } else {
        Staged().status = 200;
        Staged().fileLength = size;
    }
    // The descriptor now belongs to the staged response. CommitResponse moves it on to the
    // connection, and a SendError before that lets go of it.
    Staged().file = std::move(file);
    responseStatus_ = Staged().status;
}

void HTTPConnection::ServeFileAsDownload(const StringPL& path) {
    // The qualified call bypasses a subclass's ServeFile, so an override may call this method
    // without recursing into itself.
    HTTPConnection::ServeFile(path);
    // Only a 200 or 206 answer has an open file. Error answers keep their plain text type and get
    // no download headers.
    if (!Staged().file.IsOpen()) return;
    Staged().contentType = "application/octet-stream";
    Staged().headerLines += "Content-Disposition: attachment\r\nX-Content-Type-Options: nosniff\r\n";
}

// Prepares the channel, the body and the time limits; the launch itself is left to
// TryLaunchPlugIn, which may have to be called again later.
void HTTPConnection::LaunchPlugIn(HTTPPlugIn& plugIn, const StringPL& url) {
    // A body longer than memory holds waits in the spool until it is whole;
    // one that finds no room there streams its rest (BodySpool.h).
    const std::shared_ptr<BodySpool>& spool = host_->GetBodySpool();
    // A body of exactly 65536 bytes stays in memory; from 65537 on the spool is asked.
    const bool spoolTakes = spool && bodyUnread_ > kBodyBeforeLaunch && spool->Takes(bodyUnread_);
    auto channel = std::make_shared<HTTPPlugInInterface>(Active().request, url.str(), clientAddress_, status_,
                                                         settings_.readTimeOut, settings_.writeTimeOut);
    channel->Attach(*this);
    bodySpooled_ = false;
    if (spoolTakes) {
        try {
            channel->SpoolBody(spool, spool->CreateFile(), clientAddress_);
            bodySpooled_ = true;
        } catch (const BodySpoolError& error) {
            // Rate-limited like a refusal: a missing folder would otherwise
            // cost a line per long body.
            LogRefusal(std::string("a file in the body spool (") + error.what() + "); the body streams to its plug-in");
        }
    }
    // Body bytes that came with the head.
    const std::size_t early = static_cast<std::size_t>(std::min<std::uint64_t>(bodyUnread_, input_.size()));
    // The input may hold more than the body: with 10 body bytes due and 25 received, 10 are
    // offered here and 15 stay for the next request.
    const std::size_t earlyTaken = channel->OfferBody(ConstData(input_.data(), early));
    bodyUnread_ -= earlyTaken;
    // What follows the body stays for the next request, in case the
    // response lets the connection go on.
    input_.erase(0, early);
    scanFrom_ = 0;
    // The early bytes were erased from the input whether or not the channel took them. If some
    // were not taken, bodyUnread_ no longer matches the stream, so the connection must end with
    // this response.
    if (earlyTaken < early) closeAfterResponse_ = true;
    plugInFraming_ = std::make_unique<PlugInResponseFraming>();

    plugIn_ = channel;
    plugInToLaunch_ = &plugIn;
    plugInStatusKnown_ = false;
    responseStatus_ = 0;
    const Clock::time_point now = Clock::now();
    bodyDeadline_ = now + std::chrono::duration_cast<Clock::duration>(
                              std::chrono::microseconds(std::max<std::int64_t>(settings_.requestTimeOut, 0)));
    if (!receiveRate_) receiveRate_ = std::make_unique<ReceiveRateMeter>();
    receiveRate_->Start(
        now, std::chrono::duration_cast<Clock::duration>(std::chrono::microseconds(settings_.receiveRateWindow)),
        std::chrono::duration_cast<Clock::duration>(std::chrono::microseconds(settings_.receiveRateGrace)));
    receiveRate_->Add(earlyTaken, now);
    if (bodyUnread_ == 0) MeterResponse(now);  // the body came whole with the head
    // A client that waits for leave to send its body gets it now; the
    // plug-in's own response follows.
    const char* expect = Active().request.FindHeader("Expect");
    if (bodyUnread_ > 0 && expect && EqualsFoldingAsciiCase(expect, "100-continue") &&
        Active().request.versionMinor >= 1)
        output_ = "HTTP/1.1 100 Continue\r\n\r\n";
    // The state is set before the launch attempt because a failed launch sets it back to
    // kReadingRequest; the other way round, that would be overwritten.
    SetState(kPlugInRunning);
    ResponseStarting(nullptr);
    TryLaunchPlugIn(true);
}

// False means the request still waits for body bytes or a slot, and the call is to be repeated
// when either changes. Nothing is launched twice, as the pointer to the plug-in is cleared just
// before the launch.
bool HTTPConnection::TryLaunchPlugIn(bool withinRequest) {
    if (peerClosed_ && bodyUnread_ > 0) {
        // The client closed before its body was all there: it never will be.
        CloseNow(true);
        return true;
    }
    if (bodyUnread_ > 0) {
        if (bodySpooled_) {
            if (CloseIfSpoolCut()) return true;
            if (plugIn_->IsSpoolingBody()) return false;  // launched once the whole body is there
            // The spool took no more (full, or its file failed): the rest streams.
            bodySpooled_ = false;
            LogRefusal("room in the body spool; the body streams to its plug-in");
        }
        // A streamed body waits for 65536 buffered bytes, unless the channel is full before that:
        // then no more could arrive until the plug-in reads, so waiting on would never end.
        if (plugIn_->BodyBuffered() < kBodyBeforeLaunch && plugIn_->BodyRoom() > 0) return false;
    }
    const std::shared_ptr<PlugInSlots>& slots = host_->GetPlugInSlots();
    if (slots) {
        // A request that waits is served again by its loop once the slots
        // gave it one, in the order every loop's requests asked.
        if (inSlotQueue_) return false;
        // A slot given while the request waited is used as it is; asking again would take a second
        // one.
        if (!slotHeld_) {
            const PlugInSlots::Outcome outcome = slots->AcquireOrWait(clientAddress_, this, host_->GetPlugInSlotLoop());
            if (outcome != PlugInSlots::Outcome::kTaken) {
                inSlotQueue_ = true;
                if (outcome == PlugInSlots::Outcome::kAddressFull)
                    LogRefusal("a plug-in slot beyond the address's share; the request waits");
                return false;
            }
        }
        // From here the channel answers for the slot. With the flag cleared, LetGoOfPlugInSlot
        // does not release it a second time.
        slotHeld_ = false;
        plugIn_->TakeSlot(slots);
    }
    HTTPPlugIn& plugIn = *plugInToLaunch_;
    plugInToLaunch_ = nullptr;
    // This copy keeps the channel alive through the catch block, where plugIn_ is reset.
    const std::shared_ptr<HTTPPlugInInterface> channel = plugIn_;
    channel->HoldForPlugIn(channel);
    channel->SetOpenConnectionCount(host_->CountOpenConnections());
    channel->SetEventLoopCount(host_->CountEventLoops());
    try {
        plugIn.Launch(*channel);
    } catch (...) {
        status_.LogMessage("HTTPConnection: plug-in launch failed: " + DescribeCurrentException());
        channel->DropPlugInHold();
        if (channel->HasWritten()) return true;  // it answered before failing: let that go out
        channel->Abort();
        plugIn_.reset();
        closeAfterResponse_ = true;
        // Balances the ResponseStarting of LaunchPlugIn; CommitResponse calls it again for the
        // error answer.
        ResponseEnded(false);
        // Discards an interim "100 Continue" that may still be queued, so that the 500 is not sent
        // behind it.
        output_.clear();
        outputSent_ = 0;
        SetState(kReadingRequest);
        SendError(500);
        // Within the request the request's own end commits the answer.
        if (!withinRequest) CommitResponse();
    }
    return true;
}

void HTTPConnection::LetGoOfPlugInSlot() {
    if (!inSlotQueue_ && !slotHeld_) return;
    if (host_) {
        if (const std::shared_ptr<PlugInSlots>& slots = host_->GetPlugInSlots()) {
            if (inSlotQueue_) slots->CancelWait(this);
            if (slotHeld_) slots->Release(clientAddress_);
        }
    }
    // Both flags are cleared even when there is no host, so a second call does nothing.
    inSlotQueue_ = false;
    slotHeld_ = false;
}

void HTTPConnection::CommitResponse() {
    if (!Staged().staged) SendError(500);  // the request slots staged nothing
    // The connection stays open only when the next request is sure to start
    // where this one ended: no body left unread.
    // After the client closed its side, only requests it sent before then
    // can follow.
    keepAlive_ =
        keepAlive_ && !closeAfterResponse_ && (!peerClosed_ || !input_.empty()) && Active().request.contentLength == 0;
    // An error has a body and no file, a served file the reverse, so the sum fits both. For a
    // partial answer it is the length of the range, not of the file.
    const std::uint64_t length = Staged().body.size() + Staged().fileLength;

    std::string head;
    head.reserve(256 + Staged().headerLines.size());
    head += "HTTP/1.1 ";
    head += std::to_string(Staged().status);
    head += ' ';
    head += HTTPReasonPhrase(Staged().status);
    head += "\r\nDate: ";
    head += CurrentHTTPDate();
    head += "\r\n";
    if (Staged().contentType) {
        head += "Content-Type: ";
        head += Staged().contentType;
        head += "\r\n";
    }
    head += "Content-Length: ";
    AppendUnsignedDecimal(head, length);
    head += "\r\n";
    head += Staged().headerLines;
    // HTTP/1.1 keeps a connection open unless told otherwise, so only an HTTP/1.0 client needs to
    // be told that it stays open.
    if (!keepAlive_)
        head += "Connection: close\r\n";
    else if (Active().request.versionMinor == 0)
        head += "Connection: keep-alive\r\n";
    // Both calls may add header lines, so they must come before the empty line that ends the head.
    ResponseStarting(&head);
    AddResponseHeaders(head);
    head += "\r\n";

    responseStatus_ = Staged().status;
    output_ = std::move(head);
    output_ += Staged().body;
    outputSent_ = 0;
    // Everything still needed moves out of the staged response before it is reset. The file's
    // bytes are not read here: they follow once output_ is sent, from fileOffset_ on.
    file_ = std::move(Staged().file);
    fileOffset_ = Staged().fileOffset;
    fileRemaining_ = Staged().fileLength;
    staged_.reset();
    // Progress and pace are measured from this moment, so the time spent on preparing the answer
    // is not held against the client.
    lastSendProgress_ = Clock::now();
    MeterResponse(lastSendProgress_);
    SetState(kWritingResponse);
}
