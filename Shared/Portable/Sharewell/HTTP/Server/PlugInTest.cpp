/*
 * Exercises plug-ins from registration to shutdown, then the channel between a plug-in and its
 * connection. The registry tests construct plug-ins and let the end of a scope take them out
 * again, since the registry is one instance shared by the tests. The channel tests play both
 * sides: the test's thread calls the channel or an HTTPClientWriter as a plug-in would, while
 * helper threads feed the body or take the output. The fixture is itself the listener that each
 * channel from MakeChannel is attached to.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "Sharewell/HTTP/Reply/ClientReply.h"
#include "Sharewell/HTTP/Server/HTTPClientWriter.h"
#include "Sharewell/HTTP/Server/HTTPPlugIn.h"
#include "Sharewell/HTTP/Server/HTTPPlugInInterface.h"
#include "Sharewell/HTTP/Server/HTTPServerErrors.h"
#include "Sharewell/HTTP/Server/HTTPServerTestSupport.h"

namespace {

using namespace std::chrono_literals;
using test_support::RecordingStatusUpdater;

// Counts Start and Stop but answers IsStopped with a fixed value: stops_ is set at construction
// and does not follow the calls, so willStop = false gives a plug-in that never reports itself
// stopped.
class TestPlugIn : public HTTPPlugIn {
public:
    explicit TestPlugIn(const char* path, bool willStop = true) : HTTPPlugIn(path), stops_(willStop) {}
    void Launch(HTTPPlugInInterface&) override {}
    void Start() override { ++starts; }
    void Stop() override { ++stops; }
    bool IsStopped() override { return stops_; }

    int starts = 0;
    int stops = 0;

private:
    bool stops_;
};

TEST(SharewellHTTPServerPlugInTest, RegistryFindsByLowerCasedPath) {
    HTTPPlugInRegistry& registry = HTTPPlugInRegistry::Instance();
    // No registry call is needed to register: once the HTTPPlugIn constructor has had the path,
    // Find knows the plug-in.
    TestPlugIn gather("cgi-bin\\Reg\\VNTGatherMirror.exe");
    TestPlugIn reports("CGI-BIN\\reg\\Reports.exe");

    EXPECT_EQ(registry.Find("cgi-bin\\reg\\vntgathermirror.exe"), &gather);
    EXPECT_EQ(registry.Find("CGI-BIN\\REG\\REPORTS.EXE"), &reports);
    // Trailing components are dropped one by one until a plug-in matches.
    EXPECT_EQ(registry.Find("cgi-bin\\reg\\VNTGatherMirror.exe\\-siteversion\\x"), &gather);
    // Dropping "other.exe" leaves "cgi-bin\reg", which is no plug-in's path: the start of a
    // registered path is not a match.
    EXPECT_EQ(registry.Find("cgi-bin\\reg\\other.exe"), nullptr);
    EXPECT_EQ(registry.Find("cgi-bin\\reg"), nullptr);
    // "/" is no separator for the registry.
    EXPECT_EQ(registry.Find("cgi-bin/reg/reports.exe"), nullptr);

    {
        // Lower-cased, this path equals that of reports, so the newer plug-in takes over the
        // entry. When it goes, the entry goes too: reports is still alive but is not found again.
        TestPlugIn replacement("cgi-bin\\reg\\REPORTS.exe");
        EXPECT_EQ(registry.Find("cgi-bin\\reg\\reports.exe"), &replacement);
    }
    // A destroyed plug-in leaves no entry behind.
    EXPECT_EQ(registry.Find("cgi-bin\\reg\\reports.exe"), nullptr);
    EXPECT_EQ(registry.Find("cgi-bin\\reg\\vntgathermirror.exe"), &gather);
}

TEST(SharewellHTTPServerPlugInTest, StartStopAndTheStopWait) {
    HTTPPlugInRegistry& registry = HTTPPlugInRegistry::Instance();
    RecordingStatusUpdater status;
    {
        TestPlugIn first("cgi-bin\\stop\\a.exe");
        TestPlugIn second("cgi-bin\\stop\\b.exe");
        registry.StartAll();
        EXPECT_EQ(first.starts, 1);
        EXPECT_EQ(second.starts, 1);
        // True although both were just started and not yet stopped: the answer comes from
        // IsStopped, which these two give as true from construction on.
        EXPECT_TRUE(registry.AllStopped());
        EXPECT_TRUE(registry.StopAllAndWait(status, 60, 1000ms));  // stopped at the first test
        EXPECT_EQ(first.stops, 1);
        EXPECT_TRUE(status.Lines().empty());

        TestPlugIn stubborn("cgi-bin\\stop\\c.exe", false);
        EXPECT_FALSE(registry.AllStopped());
        // The third plug-in answers false at every test, so the wait runs out. Its Stop was still
        // called just once: waiting repeats the question, not the stop.
        EXPECT_FALSE(registry.StopAllAndWait(status, 3, 1ms));
        EXPECT_EQ(stubborn.stops, 1);
    }
    // One line for both waits: the one that succeeded logged nothing.
    ASSERT_EQ(status.Lines().size(), 1u);
    EXPECT_EQ(status.Lines()[0], "Plugins would not shutdown after 60 seconds.  Will kill without proper shutdown.\n");
}

class SharewellHTTPServerChannelTest : public ::testing::Test, public PlugInChannelListener {
protected:
    void PlugInChannelChanged() override { ++changes; }

    std::shared_ptr<HTTPPlugInInterface> MakeChannel(const std::string& head, std::int64_t readTimeout,
                                                     std::int64_t writeTimeout) {
        HTTPRequest request;
        // EXPECT and not ASSERT: a fatal assertion returns without a value, which does not compile
        // in a function that returns one.
        EXPECT_EQ(ParseRequestHead(head, RequestLimits(), request), 0);
        auto channel = std::make_shared<HTTPPlugInInterface>(request, "/cgi-bin/x.exe?q", 2130706433, status,
                                                             readTimeout, writeTimeout);
        // Attached on a thread of its own, as the connection manager's is: the
        // test's thread then writes as a plug-in's would, into a bounded buffer.
        std::thread([&] { channel->Attach(*this); }).join();
        return channel;
    }

    RecordingStatusUpdater status;
    // Atomic because the tests use a channel from several threads, and a change may be reported on
    // one while another reads the count.
    std::atomic<int> changes{0};
};

TEST_F(SharewellHTTPServerChannelTest, RequestDataAndLog) {
    auto channel = MakeChannel("POST /x HTTP/1.1\r\nUser-Agent: test\r\nContent-Length: 3\r\n\r\n", 0, 0);
    EXPECT_STREQ(channel->GetHeader("user-agent"), "test");
    EXPECT_EQ(channel->GetHeader("Cookie"), nullptr);
    EXPECT_STREQ(channel->GetMethod(), "POST");
    EXPECT_EQ(channel->GetContentLength(), 3);
    EXPECT_EQ(channel->GetClientAddress(), 2130706433u);
    // The URL is the one given to the constructor, not the "/x" in the head.
    EXPECT_EQ(channel->GetURL(), Stringy("/cgi-bin/x.exe?q"));
    EXPECT_EQ(channel->GetHeaderNames().size(), 2u);
    EXPECT_EQ(channel->GetHeaderValues()[1], "3");
    channel->Log("Prefix: ", "text");
    EXPECT_TRUE(status.HasLine("(127.0.0.1) Prefix: (/cgi-bin/x.exe?q) text"));
}

// After an abort every operation raises, except the abort test itself.
TEST_F(SharewellHTTPServerChannelTest, EveryCallRaisesAfterAbort) {
    auto channel = MakeChannel("GET /x HTTP/1.1\r\n\r\n", 0, 0);
    EXPECT_FALSE(channel->IsAborted());
    channel->Abort();
    EXPECT_TRUE(channel->IsAborted());
    char buffer[4];
    std::size_t got = 0;
    EXPECT_THROW(channel->GetHeader("a"), HTTPPlugInAbortException);
    EXPECT_THROW(channel->GetMethod(), HTTPPlugInAbortException);
    EXPECT_THROW(channel->GetContentLength(), HTTPPlugInAbortException);
    EXPECT_THROW(channel->GetClientAddress(), HTTPPlugInAbortException);
    EXPECT_THROW(channel->GetURL(), HTTPPlugInAbortException);
    EXPECT_THROW(channel->GetHeaderNames(), HTTPPlugInAbortException);
    EXPECT_THROW(channel->GetStatusUpdater(), HTTPPlugInAbortException);
    EXPECT_THROW(channel->SetReadTimeout(1), HTTPPlugInAbortException);
    EXPECT_THROW(channel->Write("x", 1), HTTPPlugInAbortException);
    EXPECT_THROW(channel->Read(MutableData(buffer, 4), got), HTTPPlugInAbortException);
    EXPECT_THROW(channel->PollOutput(), HTTPPlugInAbortException);
    EXPECT_THROW(channel->Log("a", "b"), HTTPPlugInAbortException);
    EXPECT_THROW(channel->CheckAbort(), HTTPPlugInAbortException);
    EXPECT_THROW(channel->Finish(), HTTPPlugInAbortException);

    // The writer turns the channel's exceptions into results: Write and Read return false where
    // the channel raises. Its CheckAbort still raises.
    HTTPClientWriter writer(*channel);
    EXPECT_TRUE(writer.IsAborted());
    EXPECT_FALSE(writer.Write("x", 1));
    EXPECT_FALSE(writer.Read(buffer, 4, got));
    EXPECT_THROW(writer.CheckAbort(), HTTPPlugInAbortException);
}

// The body comes through in pieces; the end of the body reads as 0 bytes,
// a body that cannot arrive as false, and a read time-out as false.
TEST_F(SharewellHTTPServerChannelTest, ReadingTheBody) {
    auto channel = MakeChannel("POST /x HTTP/1.1\r\nContent-Length: 6\r\n\r\n", 2000 * 1000, 0);
    HTTPClientWriter writer(*channel);
    std::thread feeder([&] {
        std::this_thread::sleep_for(20ms);
        channel->OfferBody("abc");
        std::this_thread::sleep_for(20ms);
        channel->OfferBody("def");
    });
    std::string body;
    // Smaller than a piece of 3 bytes, so a piece takes more than one Read. A short count is
    // therefore not the end of the body; only 0 is.
    char buffer[2];
    std::size_t got = 0;
    while (writer.Read(buffer, sizeof buffer, got) && got > 0) body.append(buffer, got);
    feeder.join();
    EXPECT_EQ(body, "abcdef");
    // Reading on past the end gives the same answer again and does not wait for more.
    EXPECT_TRUE(writer.Read(buffer, sizeof buffer, got));
    EXPECT_EQ(got, 0u);

    auto broken = MakeChannel("POST /x HTTP/1.1\r\nContent-Length: 6\r\n\r\n", 0, 0);
    broken->OfferBody("ab");
    broken->BodyFailed();
    // The 2 bytes that came before BodyFailed are still handed out. The failure shows on the next
    // Read, with 4 of the 6 bytes missing.
    EXPECT_TRUE(broken->Read(MutableData(buffer, 2), got));
    EXPECT_EQ(got, 2u);
    EXPECT_FALSE(broken->Read(MutableData(buffer, 2), got));

    auto silent = MakeChannel("POST /x HTTP/1.1\r\nContent-Length: 6\r\n\r\n", 0, 0);
    // Replaces the 0 given at construction. No body is ever offered here, so the Read can end only
    // by timing out.
    silent->SetReadTimeout(20 * 1000);
    EXPECT_FALSE(silent->Read(MutableData(buffer, 2), got));
}

// The output buffer is bounded: a writer waits until the connection takes
// what is queued, and gives up after the write time-out.
TEST_F(SharewellHTTPServerChannelTest, WritingWaitsForTheConnection) {
    auto channel = MakeChannel("GET /x HTTP/1.1\r\n\r\n", 0, 10 * 1000 * 1000);
    // Three full buffers and 17 bytes: Write cannot return until the connection thread has taken
    // at least two buffers' worth and those 17 bytes.
    const std::string big(HTTPPlugInInterface::kOutputCapacity * 3 + 17, 'x');
    std::atomic<bool> done{false};
    std::string received;
    std::thread connection([&] {
        while (!done) {
            channel->TakeOutput(received);
            std::this_thread::sleep_for(1ms);
        }
        // Once more after the loop, or output queued between the last take and done turning true
        // would be lost.
        channel->TakeOutput(received);
    });
    HTTPClientWriter writer(*channel);
    EXPECT_TRUE(writer.Write(big.data(), big.size()));
    EXPECT_TRUE(WriteCGIResponse(writer, "tail", "Date: x\r\n", 200, true, nullptr));
    // Set only after the last write has returned, or the connection could stop taking while the
    // writer still waits for room. received belongs to the other thread until the join.
    done = true;
    connection.join();
    EXPECT_EQ(received.substr(0, big.size()), big);
    EXPECT_EQ(received.substr(received.size() - 4), "tail");
    EXPECT_GT(changes.load(), 0);

    // Nobody takes the output: the writer gives up after the write time-out.
    auto stuck = MakeChannel("GET /x HTTP/1.1\r\n\r\n", 0, 50 * 1000);
    HTTPClientWriter stuckWriter(*stuck);
    EXPECT_FALSE(stuckWriter.Write(big.data(), big.size()));
    // The writer reported the time-out as false; the channel itself, asked afterwards, raises it.
    EXPECT_THROW(stuck->PollOutput(), HTTPPlugInTimeoutException);
}

TEST_F(SharewellHTTPServerChannelTest, FinishReleasesThePlugInsHold) {
    auto channel = MakeChannel("GET /x HTTP/1.1\r\n\r\n", 0, 0);
    std::weak_ptr<HTTPPlugInInterface> watch = channel;
    // The channel now holds a shared pointer to itself and so outlives the connection's pointer
    // until Finish lets go of it.
    channel->HoldForPlugIn(channel);
    HTTPPlugInInterface& plugInSide = *channel;
    channel.reset();  // the connection lets go first
    // ASSERT, since plugInSide would refer to a destroyed channel if the hold had not worked.
    ASSERT_FALSE(watch.expired());
    EXPECT_FALSE(plugInSide.WaitFinished(1ms));
    // Drops the last hold and destroys the channel, so plugInSide must not be used after this
    // line.
    plugInSide.Finish();
    EXPECT_TRUE(watch.expired());
}

}  // namespace
