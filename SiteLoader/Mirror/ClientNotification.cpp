/*
 * Asks the root server to notify its clients, and reports each outcome other than a confirmed
 * success as a ClientNotificationError. The request is a GET whose query carries the message and
 * its two numbers; the reply body goes through a temporary file and is judged by its first word.
 */
#include "SiteLoader/Mirror/ClientNotification.h"

#include "Sharewell/Files/TemporaryFiles.h"
#include "Sharewell/Files/WholeFiles.h"
#include "Sharewell/Pipeline/ChecksumReceiver.h"
#include "Sharewell/URL/URLBuilder.h"
#include "Sharewell/URL/URLResolution.h"
#include "Windows/GetPost/GetPost.h"

std::string MakeClientNotificationURL(const std::string& rootURL, const std::string& body, std::uint32_t argument,
                                      std::uint32_t argument2) {
    URLBuilder builder;
    builder.AppendPath(ConstData("/clientregister"));
    builder.AddQueryParameter(ConstData("RequestType"), ConstData("NotifyAllClients"));
    builder.AddQueryParameter(ConstData("Body"), ConstData(body));
    builder.AddQueryParameter(ConstData("Argument"), ConstData(std::to_string(argument)));
    builder.AddQueryParameter(ConstData("Argument2"), ConstData(std::to_string(argument2)));
    return ResolveURL(ConstData(builder.TakeText()), ConstData(rootURL));
}

void RequestClientNotification(const std::string& rootURL, const std::string& body, std::uint32_t argument,
                               std::uint32_t argument2) {
    const std::string url = MakeClientNotificationURL(rootURL, body, argument, argument2);
    // Holds the reply body, and has to live until the body has been read back below.
    TemporaryFile reply;
    const std::string path = reply.GetLocation().GetSystemPath();
    GetPostConnectionSettings direct;
    int status = 0;
    const int code = HTTPGetDefaultHeaders(url.c_str(), path.c_str(), nullptr, nullptr, 0, &status, direct);
    // Tested before the HTTP status, which means something only once a reply has arrived.
    if (code != 0) {
        throw ClientNotificationError("Client Notification Request failed: unable to initiate GET operation (" +
                                      std::to_string(code) + ")");
    }
    if (status != 200) {
        throw ClientNotificationError("Client Notification Request failed: server returned status code " +
                                      std::to_string(status) + ".");
    }
    const std::string answer = ReadFileToString(reply.GetLocation());
    // The match is on the first seven characters and their case: "Success: 3" passes, while
    // "success" or an empty body ends in the error below, which quotes the whole answer.
    if (answer.size() >= 7 && answer.compare(0, 7, "Success") == 0) return;
    throw ClientNotificationError("Client Notification Request failed: request server answered with \"" + answer +
                                  "\"");
}

std::uint32_t GatherURLChecksum(const std::string& gatherURL) {
    return ChecksumReceiver::Compute(ConstData(gatherURL));
}
