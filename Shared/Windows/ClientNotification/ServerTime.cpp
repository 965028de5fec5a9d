#include "Windows/ClientNotification/ServerTime.h"

#include "Sharewell/Time/TimeParser.h"
#include "Sharewell/URL/URLResolution.h"
#include "Windows/ClientNotification/ClientNotificationRequest.h"
#include "Windows/ClientNotification/ServerTimeInternal.h"
#include "Windows/GetPost/GetPost.h"
#include "Windows/GetPost/GetPostConnectionSettings.h"
#include "Windows/GetPost/GetPostResult.h"

std::string MakeServerTimeURL(const std::string& serverURL) {
    return ResolveURL("/clientregister?RequestType=Version", serverURL);
}

ZonedTime GetServerTime(const std::string& serverURL) {
    const std::string target = MakeServerTimeURL(serverURL);
    GetPostConnectionSettings direct;
    char date[256] = {};
    int status = 0;
    const int code = HTTPGetDefaultHeaders(target.c_str(), nullptr, "date:", date, sizeof date, &status, direct);
    if (code != 0) {
        throw ClientNotificationError("Client Notification Request failed: unable to initiate GET operation (" +
                                      std::to_string(code) + ": " + GetPostFailureSentence(code) + ")");
    }
    if (status != 200) {
        throw ClientNotificationError("Client Notification Request failed: server returned HTTP status code " +
                                      std::to_string(status) + ".");
    }
    return ParseTimeAtOffset(ConstData(std::string(date)), 0);
}
