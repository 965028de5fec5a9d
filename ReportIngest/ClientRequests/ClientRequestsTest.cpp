#include "ReportIngest/ClientRequests/ClientRequests.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "ReportIngest/ClientRequests/ClientRequestsInternal.h"
#include "Sharewell/TestSupport/ScriptedHTTPPeer.h"

using test_support::RequestBody;
using test_support::RequestHead;
using test_support::ScriptedHTTPPeer;
using test_support::StatusReply;

namespace {

TEST(SequenceUpdateBody, LayoutInComputerOrder) {
    EXPECT_EQ(BuildSequenceUpdateBody({}), std::string("VNTSequenceUpdate 1.0\0\0\0\0\0", 26));
    ReportNumberMap map;
    MergeReportNumber(map, 0x01020304, 7);
    MergeReportNumber(map, 5, 0x0a0b0c0d);
    MergeReportNumber(map, 5, 3);  // a smaller number leaves the larger one
    const std::string body = BuildSequenceUpdateBody(map);
    ASSERT_EQ(body.size(), 26u + 16u);
    EXPECT_EQ(body.substr(22), std::string("\0\0\0\x02"
                                           "\0\0\0\x05\x0a\x0b\x0c\x0d"
                                           "\x01\x02\x03\x04\0\0\0\x07",
                                           20));
}

TEST(ClientNotification, QueryAndAnswers) {
    ScriptedHTTPPeer server({StatusReply(200, "Success")});
    struct Case {
        int status;
        std::string reply;
        std::string error;  // empty: success
    };
    const Case cases[] = {
        {200, "Success", ""},
        {200, "Success and more", ""},
        {200, "Succes", "Client Notification Request failed: request server answered with \"Succes\""},
        {200, "Not Success", "Client Notification Request failed: request server answered with \"Not Success\""},
        {404, "gone", "Client Notification Request failed: server returned status code 404."},
    };
    std::size_t sent = 0;
    for (const Case& c : cases) {
        server.Script({StatusReply(c.status, c.reply)});
        try {
            SendClientNotification(77, server.URL() + "/some/path?x=1", "ResendReport", 10, 14);
            EXPECT_TRUE(c.error.empty()) << c.reply;
        } catch (const ClientNotificationError& error) {
            EXPECT_EQ(error.what(), c.error);
        }
        ++sent;
    }
    const auto requests = server.WaitForRequests(sent, std::chrono::seconds(5));
    ASSERT_EQ(requests.size(), sent);
    EXPECT_EQ(requests[0].substr(0, requests[0].find("\r\n")),
              "GET /clientregister?RequestType=NotifyClient&Body=ResendReport&Argument=10&Argument2=14&"
              "ComputerID=77 HTTP/1.0");
}

TEST(ClientNotification, NoServerIsAClientCode) {
    try {
        SendClientNotification(1, "http://127.0.0.1:1", "ResendReport", 0, 1);
        FAIL();
    } catch (const ClientNotificationError& error) {
        EXPECT_NE(std::string(error.what()).find("unable to initiate GET operation ("), std::string::npos)
            << error.what();
    }
}

TEST(SequenceUpdate, PostsTheBodyToClientRegister) {
    ScriptedHTTPPeer server({StatusReply(200, "Success")});
    ReportNumberMap map{{3, 30}, {4, 40}};
    std::atomic<bool> stop{false};
    PostSequenceUpdate(map, stop, server.URL() + "/own/path?q=1#f");
    const auto requests = server.WaitForRequests(1, std::chrono::seconds(5));
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].substr(0, requests[0].find("\r\n")),
              "POST /clientregister?RequestType=UpdateSequenceNumbers HTTP/1.0");
    EXPECT_EQ(RequestBody(requests[0]), BuildSequenceUpdateBody(map));

    server.Script({StatusReply(500, "no")});
    try {
        PostSequenceUpdate(map, stop, server.URL());
        FAIL();
    } catch (const ExceptionPL& error) {
        EXPECT_STREQ(error.what(), "Server returned status code 500.");
    }
}

TEST(ResendWorker, SendsQueuedRequestsAndStops) {
    ScriptedHTTPPeer server({StatusReply(200, "Success")});
    ResendRequestQueue queue;
    std::atomic<bool> stop{false};
    {
        ResendReportWorker worker(queue, stop);
        queue.Push({5, 10, 14, server.URL()});
        queue.Push({6, 0, 1, server.URL()});
        const auto requests = server.WaitForRequests(2, std::chrono::seconds(5));
        ASSERT_EQ(requests.size(), 2u);
        EXPECT_NE(RequestHead(requests[1]).find("ComputerID=6 "), std::string::npos) << RequestHead(requests[1]);
        stop = true;
    }
    EXPECT_EQ(queue.Size(), 0u);
    EXPECT_THROW(queue.Pop(), QueueIsEmpty);

    // A stopped worker leaves what is queued unsent.
    queue.Push({7, 0, 1, server.URL()});
    { ResendReportWorker worker(queue, stop); }
    EXPECT_EQ(queue.Size(), 1u);
}

TEST(SequenceUpdateThreadsTest, RunsOnItsOwnThreadAndJoins) {
    ScriptedHTTPPeer server({StatusReply(200, "Success")});
    std::atomic<bool> stop{false};
    SequenceUpdateThreads threads(stop);
    threads.StartSequenceUpdate({{1, 2}}, server.URL());
    threads.StartSequenceUpdate({}, server.URL());
    threads.JoinAll();
    EXPECT_EQ(server.WaitForRequests(2, std::chrono::seconds(5)).size(), 2u);
}

}  // namespace
