#include "Windows/ClientNotification/ClientNotificationRequest.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "Sharewell/TestSupport/ScriptedHTTPPeer.h"
#include "Windows/ClientNotification/ClientNotificationRequestInternal.h"
#include "Windows/ClientNotification/SiteURLChecksum.h"

namespace {

using test_support::ScriptedHTTPPeer;
using test_support::StatusReply;

std::string RequestLine(const std::string& request) { return request.substr(0, request.find("\r\n")); }

TEST(ClientNotificationRequest, TheURLNamesTheTypeTheArgumentsAndTheComputer) {
    struct Case {
        const char* serverURL;
        const char* type;
        std::uint32_t argument, argument2;
        std::optional<std::uint32_t> computerID;
        const char* url;
    } cases[] = {
        {"http://127.0.0.1:52311/", "Gather", 0, 0, std::nullopt,
         "http://127.0.0.1:52311/clientregister?RequestType=NotifyAllClients&Body=Gather&Argument=0&Argument2=0"},
        {"http://h/", "GatherHash", 4294967295u, 7, std::nullopt,
         "http://h/clientregister?RequestType=NotifyAllClients&Body=GatherHash&Argument=4294967295&Argument2=7"},
        {"http://h:1/cgi-bin/x?y=1", "Register", 3, 0, 0,
         "http://h:1/clientregister?RequestType=NotifyClient&Body=Register&Argument=3&Argument2=0&ComputerID=0"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(MakeClientNotificationURL(c.serverURL, c.type, c.argument, c.argument2, c.computerID), c.url);
    }
}

TEST(ClientNotificationRequest, TheRootServerMustAnswerSuccess) {
    ScriptedHTTPPeer peer({});
    struct Case {
        test_support::ScriptedReply reply;
        const char* error;  // null: accepted
    } cases[] = {
        {StatusReply(200, "Success"), nullptr},
        {StatusReply(200, "Success\r\n3\r\n"), nullptr},
        {StatusReply(200, "Succes"), "Client Notification Request failed: request server answered with \"Succes\""},
        {StatusReply(500, "Success"), "Client Notification Request failed: server returned status code 500."},
    };
    for (const Case& c : cases) {
        peer.Script({c.reply});
        try {
            SendClientNotificationRequest(peer.URL("/"), "Gather", 0, 0, std::nullopt);
            EXPECT_EQ(c.error, nullptr);
        } catch (const ClientNotificationError& error) {
            ASSERT_NE(c.error, nullptr) << error.what();
            EXPECT_STREQ(error.what(), c.error);
        }
    }
    EXPECT_EQ(RequestLine(peer.Requests().back()),
              "GET /clientregister?RequestType=NotifyAllClients&Body=Gather&Argument=0&Argument2=0 HTTP/1.0");

    std::string closedURL;
    {
        ScriptedHTTPPeer closed({});
        closedURL = closed.URL("/");
    }
    try {
        SendClientNotificationRequest(closedURL, "Gather", 0, 0, std::nullopt);
        ADD_FAILURE() << "no error";
    } catch (const ClientNotificationError& error) {
        EXPECT_EQ(std::string(error.what())
                      .rfind("Client Notification Request failed: unable to initiate GET operation (", 0),
                  0u)
            << error.what();
    }
}

TEST(SiteURLChecksum, IsTheCRCOfTheTextAsGiven) {
    // The check value of the most-significant-bit-first CRC-32.
    EXPECT_EQ(SiteURLChecksum("123456789"), 0xFC891918u);
    EXPECT_NE(SiteURLChecksum("http://sites.example/a"), SiteURLChecksum("http://sites.example/A"));
}

}  // namespace
