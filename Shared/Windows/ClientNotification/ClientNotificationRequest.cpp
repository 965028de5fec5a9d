#include "Windows/ClientNotification/ClientNotificationRequest.h"

#include "Sharewell/Base/Numerals.h"
#include "Sharewell/Files/TemporaryFiles.h"
#include "Sharewell/Files/WholeFiles.h"
#include "Sharewell/URL/URLBuilder.h"
#include "Sharewell/URL/URLResolution.h"
#include "Windows/ClientNotification/ClientNotificationRequestInternal.h"
#include "Windows/GetPost/GetPost.h"
#include "Windows/GetPost/GetPostConnectionSettings.h"
#include "Windows/GetPost/GetPostResult.h"

std::string MakeClientNotificationURL(const std::string& serverURL, const std::string& type, std::uint32_t argument,
                                      std::uint32_t argument2, std::optional<std::uint32_t> computerID) {
    URLBuilder relative;
    relative.AppendPath("/clientregister");
    relative.AddQueryParameter("RequestType", computerID ? "NotifyClient" : "NotifyAllClients");
    relative.AddQueryParameter("Body", type);
    relative.AddQueryParameter("Argument", FormatUnsignedDecimal(argument));
    relative.AddQueryParameter("Argument2", FormatUnsignedDecimal(argument2));
    if (computerID) relative.AddQueryParameter("ComputerID", FormatUnsignedDecimal(*computerID));
    return ResolveURL(relative.TakeText(), serverURL);
}

std::optional<std::uint64_t> SendClientNotificationRequest(const std::string& serverURL, const std::string& type,
                                                           std::uint32_t argument, std::uint32_t argument2,
                                                           std::optional<std::uint32_t> computerID) {
    const std::string target = MakeClientNotificationURL(serverURL, type, argument, argument2, computerID);
    TemporaryFile reply;
    GetPostConnectionSettings direct;
    int status = 0;
    const int code = HTTPGetDefaultHeaders(target.c_str(), reply.GetLocation().GetSystemPath().c_str(), nullptr,
                                           nullptr, 0, &status, direct);
    if (code != 0) {
        throw ClientNotificationError("Client Notification Request failed: unable to initiate GET operation (" +
                                      std::to_string(code) + ": " + GetPostFailureSentence(code) + ")");
    }
    if (status != 200) {
        throw ClientNotificationError("Client Notification Request failed: server returned status code " +
                                      std::to_string(status) + ".");
    }
    const std::string answer = ReadFileToString(reply.GetLocation());
    if (answer.compare(0, 7, "Success") == 0) {
        // "Success", a line end and the count of agents notified.
        if (answer.compare(7, 2, "\r\n") != 0) return std::nullopt;
        const std::size_t end = answer.find("\r\n", 9);
        const std::string count = answer.substr(9, end == std::string::npos ? std::string::npos : end - 9);
        try {
            return ParseUInt64Numeral(ConstData(count));
        } catch (const NotANumeral&) {
        } catch (const NumeralTooLarge&) {}
        return std::nullopt;
    }
    throw ClientNotificationError("Client Notification Request failed: request server answered with \"" + answer +
                                  "\"");
}
