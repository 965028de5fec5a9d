/*
 * Reads headers, command, site name and query out of a plug-in request and passes them to the
 * site-gathering or download-mirror subsystem, which writes the reply through the ClientWriter it
 * is given. The subsystem's slot is looked up anew at every request, start and stop; an empty slot
 * fails a request through ThrowHandlerUnavailable and leaves Start and Stop with nothing to do.
 * Gather-mirror requests of the old form reach ServeCommand by two ways: at once on the launching
 * thread, or through the worker pool.
 */
#include "RootServer/Server/GatherPlugIns.h"

#include <algorithm>
#include <cctype>
#include <string>
#include <utility>
#include <vector>

#include "RootServer/CGI/CGIQuery.h"
#include "RootServer/PlugIn/PlugInLogFunctor.h"
#include "RootServer/PlugIn/RootServerPlugInPaths.h"
#include "RootServer/Server/GatherPlugInsInternal.h"
#include "Sharewell/HTTP/Reply/ClientReply.h"
#include "Sharewell/HTTP/Server/HTTPPlugInInterface.h"
#include "Sharewell/URL/URLInfo.h"
#include "Sharewell/URL/URLPath.h"

namespace {

// The cast to unsigned char matters: std::tolower is undefined for negative values, which bytes
// from 0x80 up are where char is signed, and URL-decoded text may hold such bytes.
std::string LowerCased(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// The segment is cut out first and decoded afterwards, so "/x/some%20site" gives "some site" and
// an encoded slash becomes part of the name instead of splitting it. A URL without a path, or a
// path without segments, gives "".
std::string LastPathSegment(const std::string& url) {
    const URLInfo info(ConstData(url.data(), url.size()));
    if (!info.HasPath()) return std::string();
    const URLPathIterator last = URLPathIterator::URLPathIteratorAtLast(info.GetPath());
    if (last.AtEnd()) return std::string();
    return URLDecodeText(StringPL(last.GetSegment().ToString())).str();
}

// Constructing a std::string from null is undefined, and an absent header is null here.
std::string TextOrEmpty(const char* text) { return text ? text : ""; }

}  // namespace

// The test is for null, not for empty text: when both forms are sent with 12 in the dash form and
// 13 in the underscore form, the result is 12.
const char* GetHeaderOfEitherForm(HTTPPlugInInterface& request, const char* dashName) {
    if (const char* value = request.GetHeader(dashName)) return value;
    std::string underscore(dashName);
    // Replaces every dash, so a name that mixes dashes and underscores is not looked up.
    std::replace(underscore.begin(), underscore.end(), '-', '_');
    return request.GetHeader(underscore.c_str());
}

GatherHeaderRecord ReadGatherHeaderRecord(HTTPPlugInInterface& request) {
    GatherHeaderRecord record;
    record.siteVersion = TextOrEmpty(GetHeaderOfEitherForm(request, "x-vantrel-client-site-version"));
    record.valid = TextOrEmpty(GetHeaderOfEitherForm(request, "x-vantrel-client-valid"));
    record.directory = TextOrEmpty(GetHeaderOfEitherForm(request, "x-vantrel-directory"));
    // Looked up under this one name, with no underscore form.
    record.userAgent = TextOrEmpty(request.GetHeader("User-Agent"));
    record.lastServerDate = TextOrEmpty(GetHeaderOfEitherForm(request, "x-vantrel-last-server-date"));
    return record;
}

// Lower-cased before the comparison, so "-SiteVersion" gives "-siteversion". Any other segment,
// the empty one included, becomes "-vntgather", so request text never reaches the subsystem as a
// command of its own.
std::string GatherMirrorCommand(const std::string& url) {
    const std::string command = LowerCased(LastPathSegment(url));
    if (command == "-version" || command == "-rootversion" || command == "-siteversion") return command;
    return "-vntgather";
}

std::string GatherSiteName(const std::string& url) { return LastPathSegment(url); }

// The question mark is not part of the result and nothing is decoded: "/x?a=b" gives "a=b".
std::string GatherQueryText(const std::string& url) {
    const URLInfo info(ConstData(url.data(), url.size()));
    return info.HasQuery() ? info.GetQuery().ToString() : std::string();
}

// Names and values are joined as they are, so none may hold a line break: the text also serves as
// header lines.
bool WriteHeaderPairsResponse(ClientWriter& writer, const std::vector<std::pair<std::string, std::string>>& pairs) {
    std::string text;
    for (const auto& [name, value] : pairs) text += name + ": " + value + "\r\n";
    return WritePlainTextResponseWithHeaders(writer, ConstData(text), text.c_str(), 200);
}

// ---- VNTGatherMirrorNew ----

VNTGatherMirrorNewPlugIn::VNTGatherMirrorNewPlugIn(const RootServerSubsystems& subsystems)
    : RootServerPlugIn(kGatherMirrorNewPlugInPath, "VNTGatherMirrorNew: ", PlugInFailureStyle::UnhandledException),
      subsystems_(subsystems) {}

void VNTGatherMirrorNewPlugIn::Serve(HTTPPlugInInterface& request, ClientWriter& writer, PlugInLogFunctor* log) {
    SiteGatheringSubsystem* gathering = subsystems_.siteGathering.get();
    // Must not return, because the next statement dereferences the pointer.
    if (!gathering) ThrowHandlerUnavailable("The gather mirror", log);
    gathering->ServeGatherMirrorNew(GatherMirrorNewRequest{
        writer, request.GetURL(), request.GetMethod(), request.GetContentLength(), *log, request.GetClientAddress()});
}

// ---- VNTGatherMirror ----

// As many threads as the server's plug-in slots allow by default: a listing
// longer than the connection's buffer holds its thread until the agent has
// read it, so a few slow agents must not keep the rest waiting. Threads start
// only as requests need them and are kept for the next ones.
constexpr std::size_t kGatherMirrorThreads = 256;

// With LogWhat a handler's exception text becomes the body of the 500 reply, such as "disk full";
// the new form above answers "Unhandled Exception" instead.
VNTGatherMirrorPlugIn::VNTGatherMirrorPlugIn(const RootServerSubsystems& subsystems)
    : RootServerPlugIn(kGatherMirrorPlugInPath, "VNTGatherMirror: ", PlugInFailureStyle::LogWhat),
      subsystems_(subsystems),
      workers_(kGatherMirrorThreads) {}

// The first try is made on the calling thread and ends the matter when the frame reports the
// request as served. When the handler throws PlugInRequestHandedBack the request goes on to the
// pool and is served there from the beginning. A request with a body skips the first try.
void VNTGatherMirrorPlugIn::Launch(HTTPPlugInInterface& request) {
    if (request.GetContentLength() == 0 &&
        RunPlugInRequestFrameHere(request, GetLogPrefix(), PlugInFailureStyle::LogWhat,
                                  [this, &request](ClientWriter& writer, PlugInLogFunctor* log) {
                                      ServeCommand(request, writer, log, true);
                                  }))
        return;
    // The task may run after Launch has returned, and it holds the request by reference, so the
    // request must stay alive until the frame on the worker is done.
    workers_.Submit([this, &request] {
        RunPlugInRequestFrame(
            request, GetLogPrefix(), PlugInFailureStyle::LogWhat,
            [this, &request](ClientWriter& writer, PlugInLogFunctor* log) { Serve(request, writer, log); });
    });
}

void VNTGatherMirrorPlugIn::Start() {
    SiteGatheringSubsystem* gathering = subsystems_.siteGathering.get();
    if (gathering) gathering->StartGatherService();  // else no gather service in this server
}

void VNTGatherMirrorPlugIn::Stop() {
    if (SiteGatheringSubsystem* gathering = subsystems_.siteGathering.get()) gathering->StopGatherService();
}

bool VNTGatherMirrorPlugIn::IsStopped() {
    SiteGatheringSubsystem* gathering = subsystems_.siteGathering.get();
    return gathering ? gathering->IsGatherServiceStopped() : true;
}

// Reached from the pool task, hence false: the handler is on a thread that may wait and is not to
// hand the request back.
void VNTGatherMirrorPlugIn::Serve(HTTPPlugInInterface& request, ClientWriter& writer, PlugInLogFunctor* log) {
    ServeCommand(request, writer, log, false);
}

void VNTGatherMirrorPlugIn::ServeCommand(HTTPPlugInInterface& request, ClientWriter& writer, PlugInLogFunctor* log,
                                         bool onConnectionThread) {
    // Read afresh on each call, since a handed-back request passes through here twice.
    const GatherHeaderRecord record = ReadGatherHeaderRecord(request);
    const std::string command = GatherMirrorCommand(request.GetURL().ToString());
    SiteGatheringSubsystem* gathering = subsystems_.siteGathering.get();
    if (!gathering) ThrowHandlerUnavailable("The gather mirror", log);
    gathering->ServeGatherMirror(
        GatherMirrorRequest{writer, command, record, request.GetURL(), request.GetMethod(), *log, onConnectionThread});
}

// ---- VNTMirrorRequest ----

VNTMirrorRequestPlugIn::VNTMirrorRequestPlugIn(const RootServerSubsystems& subsystems)
    : RootServerPlugIn(kMirrorRequestPlugInPath, "VNTMirrorRequest: ", PlugInFailureStyle::ErrorText500),
      subsystems_(subsystems) {}

void VNTMirrorRequestPlugIn::Serve(HTTPPlugInInterface& request, ClientWriter& writer, PlugInLogFunctor* log) {
    DownloadMirrorSubsystem* mirror = subsystems_.downloadMirror.get();
    if (!mirror) ThrowHandlerUnavailable("The download mirror", log);
    // The User-Agent goes on as a plain pointer, null when the request has none.
    mirror->ServeMirrorRequest(DownloadMirrorRequest{writer, request.GetURL(), request.GetMethod(),
                                                     request.GetHeader("User-Agent"), request.GetContentLength(), *log,
                                                     request.GetClientAddress()});
}

void VNTMirrorRequestPlugIn::Start() {
    if (DownloadMirrorSubsystem* mirror = subsystems_.downloadMirror.get()) mirror->StartDownloadWork();
}

void VNTMirrorRequestPlugIn::Stop() {
    if (DownloadMirrorSubsystem* mirror = subsystems_.downloadMirror.get()) mirror->StopDownloadWork();
}

// Without a download mirror no work can be running, so the answer is true.
bool VNTMirrorRequestPlugIn::IsStopped() {
    DownloadMirrorSubsystem* mirror = subsystems_.downloadMirror.get();
    return mirror ? mirror->IsDownloadWorkStopped() : true;
}

// ---- VNGather ----

VNGatherPlugIn::VNGatherPlugIn(const RootServerSubsystems& subsystems)
    : RootServerPlugIn(kVNGatherPlugInPath, nullptr, PlugInFailureStyle::UnhandledException), subsystems_(subsystems) {}

void VNGatherPlugIn::Serve(HTTPPlugInInterface& request, ClientWriter& writer, PlugInLogFunctor*) {
    SiteGatheringSubsystem* gathering = subsystems_.siteGathering.get();
    if (!gathering) {
        // This plug-in gives its base a null log prefix and ignores the functor passed in, so the
        // failure path makes its own.
        PlugInLogFunctor log(request, "VNGather: ");
        ThrowHandlerUnavailable("Site gathering", &log);
    }
    const std::string url = request.GetURL().ToString();
    std::string siteName = GatherSiteName(url);
    const URLInfo info(ConstData(url.data(), url.size()));
    const std::string pathText =
        info.HasPath() ? URLDecodeText(StringPL(info.GetPath().ToString())).str() : std::string();
    // The whole decoded path is offered, the plug-in's own part included, for example
    // "/cgi-bin/VNGather.exe/ha_7/some site". A non-empty answer replaces the last segment as the
    // site name; an empty one leaves it.
    const std::string realName = gathering->LocalHASiteName(pathText);
    if (!realName.empty()) siteName = realName;
    const std::string query = GatherQueryText(url);
    // These three stay pointers so that the subsystem can tell an absent header (null) from an
    // empty one.
    const char* siteVersion = GetHeaderOfEitherForm(request, "x-vantrel-client-site-version");
    const char* valid = GetHeaderOfEitherForm(request, "x-vantrel-client-valid");
    const char* directory = GetHeaderOfEitherForm(request, "x-vantrel-directory");
    gathering->ServeGather(
        GatherRequest{writer, siteName, query, siteVersion, valid, directory, request.GetHeader("User-Agent")});
}
