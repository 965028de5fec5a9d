#include "Windows/ClientNotification/ServerTime.h"

#include <gtest/gtest.h>

#include "Sharewell/TestSupport/ScriptedHTTPPeer.h"
#include "Sharewell/Time/TimeErrors.h"
#include "Windows/ClientNotification/ClientNotificationRequest.h"
#include "Windows/ClientNotification/ServerTimeInternal.h"
#include "Windows/GetPost/GetPostResult.h"

namespace {

using test_support::Reply;
using test_support::RequestHead;
using test_support::ScriptedHTTPPeer;

std::string Failure(const std::string& serverURL) {
    try {
        GetServerTime(serverURL);
    } catch (const ClientNotificationError& error) {
        return error.what();
    }
    return "no failure";
}

TEST(ServerTime, TheDateOfTheVersionAnswer) {
    ScriptedHTTPPeer server(
        {Reply("HTTP/1.0 200 OK\r\nDate: Thu, 17 Dec 2026 20:05:09 GMT\r\nContent-Length: 7\r\n"
               "\r\n9.1.0.1")});
    // The server URL's own path and query are replaced; host and port stay.
    const ZonedTime time = GetServerTime(server.URL("/some/path?x=1"));
    EXPECT_EQ(time, (ZonedTime{2026, 12, 17, 20, 5, 9, 0}));
    EXPECT_EQ(RequestHead(server.Request(0)).rfind("GET /clientregister?RequestType=Version HTTP/1.0\r\n", 0), 0u)
        << server.Request(0);
    EXPECT_EQ(MakeServerTimeURL("http://root.example:52311/a/b?c"),
              "http://root.example:52311/clientregister?RequestType=Version");
}

TEST(ServerTime, RefusalsAndAnswersWithoutATime) {
    ScriptedHTTPPeer server({Reply("HTTP/1.0 404 Not Found\r\nContent-Length: 0\r\n\r\n")});
    EXPECT_EQ(Failure(server.URL("/")), "Client Notification Request failed: server returned HTTP status code 404.");

    const std::string dead = "http://127.0.0.1:" + std::to_string(test_support::UnusedPort());
    EXPECT_EQ(Failure(dead), "Client Notification Request failed: unable to initiate GET operation (" +
                                 std::to_string(kGetPostConnect) + ": the connection to the server failed)");
    EXPECT_EQ(Failure("http://:52311"), "Client Notification Request failed: unable to initiate GET operation (" +
                                            std::to_string(kGetPostBadServerName) +
                                            ": the URL names no server, or its name does not resolve)");

    server.Script({Reply("HTTP/1.0 200 OK\r\nContent-Length: 0\r\n\r\n")});
    EXPECT_THROW(GetServerTime(server.URL("/")), InvalidTime) << "no Date header";
}

}  // namespace
