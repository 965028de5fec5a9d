#include "ReportIngest/Replication/ReplicationTriggers.h"

#include <memory>

#include "ReportIngest/Replication/ReplicationTriggersInternal.h"
#include "Sharewell/Base/DescribeCurrentException.h"
#include "Sharewell/Base/Exceptions.h"
#include "Sharewell/Files/TemporaryFiles.h"
#include "Sharewell/Log/LogStream.h"
#include "Sharewell/Threads/ThreadStarter.h"
#include "Sharewell/URL/URLBuilder.h"
#include "Sharewell/URL/URLResolution.h"
#include "Windows/GetPost/GetPost.h"
#include "Windows/Service/CrashHandling.h"

namespace {

constexpr const char* kSiteLoaderTriggerHeaders =
    "User-Agent: Vantrel Viravoziri Client\r\nPragma: no-cache\r\nCache-Control: no-cache\r\n";

// The POST of the list waits up to three minutes for each step.
constexpr int kReplicationRequestTimeoutSeconds = 180;

std::string FormatCode(const char* pattern, int code) {
    std::string text(pattern);
    const std::size_t at = text.find("%i");
    return text.replace(at, 2, std::to_string(code));
}

}  // namespace

std::string MakeTriggerReplicateURL(const std::string& ownURL) {
    URLBuilder builder;
    builder.AppendPath(ConstData("/clientregister"));
    builder.AddQueryParameter(ConstData("RequestType"), ConstData("TriggerReplicate"));
    const std::string relative = builder.TakeText();
    return ResolveURL(ConstData(relative), ConstData(ownURL));
}

std::string MakeSiteLoaderTriggerURL(const std::string& ownURL) {
    return ResolveURL(ConstData("/VNTGatherMirrorNew/-triggersiteloader?forwardtrigger"), ConstData(ownURL));
}

void ReplicationRequest(const Replication::ReplicationServerList& list, const std::string& url) {
    TemporaryFile body;
    list.WriteXML(body.GetLocation());
    TemporaryFile answer;
    GetPostConnectionSettings settings;
    GetStopFunctor never;
    int status = 0;
    const std::string bodyPath = body.GetLocation().GetSystemPath();
    const std::string answerPath = answer.GetLocation().GetSystemPath();
    const int code = HTTPPostDefaultHeaders(url.c_str(), bodyPath.c_str(), answerPath.c_str(), nullptr, nullptr, 0,
                                            &status, kReplicationRequestTimeoutSeconds, never, settings);
    if (code != 0) {
        throw NonDumpableExceptionPL(FormatCode("ReplicationRequest: Unable to initiate POST operation (%i)", code));
    }
    if (status != 200) throw ExceptionPL(FormatCode("ReplicationRequest: Server returned status code %i.", status));
}

void SendTriggerReplicate(const Replication::ReplicationServerList& list, const std::string& ownURL) {
    const std::string url = MakeTriggerReplicateURL(ownURL);
    auto copy = std::make_shared<Replication::ReplicationServerList>(list);
    try {
        StartDetachedThread([copy, url] {
            try {
                RunWithCrashHandling([&] { ReplicationRequest(*copy, url); });
            } catch (...) {
                LogStream("critical") << "Failed to send Replication request to server " << url << ": "
                                      << DescribeCurrentException();
            }
        });
    } catch (...) {
        // The thread could not be started: the next notifying cycle sends a
        // fresh list.
    }
}

void TriggerSiteLoader(const std::string& ownURL) {
    const std::string url = MakeSiteLoaderTriggerURL(ownURL);
    GetPostConnectionSettings settings;
    int status = 0;
    HTTPGetWithHeaders(url.c_str(), nullptr, nullptr, nullptr, 0, &status, kSiteLoaderTriggerHeaders, settings);
}
