/*
 * Tests the mirror's commands from the request path to the bytes of the answer, and the rules for
 * reading the download tree. The fixture sends a request through MirrorRequestDispatch with a
 * chosen client address, and Reply takes the raw output apart. Stored actions are set up by
 * writing their files straight into temporary-style folders, so no download runs. The status
 * report cache belongs to the whole process, which makes the tests that touch it depend on when it
 * is first built and on its clock being put back.
 */
#include <gtest/gtest.h>
#include <zlib.h>

#include "RootServer/MirrorRequest/DownloadTreeAccess.h"
#include "RootServer/MirrorRequest/DownloadTreeAccessInternal.h"
#include "RootServer/MirrorRequest/MirrorRequestCommands.h"
#include "RootServer/MirrorRequest/MirrorRequestCommandsInternal.h"
#include "RootServer/MirrorRequest/MirrorStatusReport.h"
#include "RootServer/MirrorRequest/MirrorStatusReportInternal.h"
#include "RootServer/MirrorRequest/MirrorTestSupport.h"
#include "RootServer/PlugIn/PlugInLogFunctor.h"
#include "RootServer/Upload/UploadTestSupport.h"

using namespace mirror_test;

namespace {

// Addresses are numbers with the first octet highest.
constexpr std::uint32_t kLoopback = 0x7F000001;
constexpr std::uint32_t kOutside = 0x0A000001;  // 10.0.0.1

class RecordingLog : public GenericFunctor {
public:
    // Log is const in the interface, so the recorded lines have to be mutable.
    void Log(std::string_view text) const override { lines.emplace_back(text); }
    mutable std::vector<std::string> lines;
};

struct Reply {
    std::string output;
    std::string Header(const std::string& name) const {
        // The leading line break keeps the name from matching inside another header's name. The
        // letter case must match, and a missing header reads as an empty string.
        const std::size_t at = output.find("\r\n" + name + ":");
        if (at == std::string::npos) return "";
        // The 3 covers the line break before the name (2) and the colon (1).
        const std::size_t start = output.find_first_not_of(' ', at + name.size() + 3);
        return output.substr(start, output.find("\r\n", start) - start);
    }
    std::string Body() const {
        const std::size_t end = output.find("\r\n\r\n");
        return end == std::string::npos ? "" : output.substr(end + 4);
    }
};

// googletest makes a new fixture object for each test, so log_ starts empty every time.
class MirrorCommandsTest : public ::testing::Test {
protected:
    // The length passed on is that of the body, so a POST without a body arrives with length 0.
    // The default address is the loopback one, which the mirror answers without an allow list.
    Reply Send(const std::string& path, const std::string& method = "GET", const std::string& body = "",
               std::uint32_t address = kLoopback) {
        upload_test::StringClient client(body);
        MirrorDispatchFor(client, path, method, static_cast<std::int64_t>(body.size()), address);
        return Reply{client.Output()};
    }
    void MirrorDispatchFor(ClientWriter& client, const std::string& path, const std::string& method,
                           std::int64_t length, std::uint32_t address) {
        MirrorRequestDispatch(MirrorCommandRequest{client, "/cgi-bin/vivazododuvo/VNTMirrorRequest.exe" + path, method,
                                                   length, address, &log_});
    }
    MirrorFolders folders_;
    RecordingLog log_;
};

std::string Inflate(const std::string& data) {
    // Room for 1 MiB: uncompress fails on a longer text as it does on damaged data, and both show
    // up as "<bad>" in the comparison.
    std::string out(1 << 20, '\0');
    uLongf size = out.size();
    if (uncompress(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(data.data()),
                   data.size()) != Z_OK)
        return "<bad>";
    out.resize(size);
    return out;
}

}  // namespace

// Sends the same request from an outside address before and after it is put on the allow list,
// then from loopback, and checks the inbox file each time it matters.
TEST_F(MirrorCommandsTest, RequestIsStoredOnlyFromAllowedPeers) {
    const std::string request = RequestText(7, {{"http://x/a", "sha1:null"}});
    const Reply refused = Send("/-request?id=7", "POST", request, kOutside);
    EXPECT_EQ(refused.Header("x-vnt-download-mirror-status"), "13,0");
    EXPECT_NE(refused.Body().find("does not take download requests from 10.0.0.1."), std::string::npos);
    EXPECT_FALSE(Exists(folders_.InboxFile("dl_7")));
    // The one refusal leaves exactly one line in the log. ASSERT stops the test here if that
    // fails.
    ASSERT_EQ(log_.lines.size(), 1u);

    // The allowed address stands second, after a semicolon and a blank, so the list's splitting
    // and trimming are tested too.
    SetAgentNumber("VNTGather", "Download", "RequestAllowList", "192.0.2.9; 10.0.0.1");
    EXPECT_EQ(Send("/-request?id=7", "POST", request, kOutside).Header("x-vnt-download-mirror-status"), "3,0");
    // The command word is accepted in any letter case.
    const Reply stored = Send("/-REQUEST?id=7", "POST", request);
    EXPECT_EQ(stored.Header("x-vnt-download-mirror-status"), "3,0");
    EXPECT_NE(stored.Body().find("VNTMirrorRequest request success"), std::string::npos);
    // The body reaches the inbox byte for byte; the mirroring work reads it from there.
    EXPECT_EQ(ReadAll(folders_.InboxFile("dl_7")), request);
}

// The stored URL carries a password, so a refusal is checked for the absence of that word as well
// as for its status. Both an outside address and a second loopback address must be refused.
TEST_F(MirrorCommandsTest, StateAndReportsOnlyForTheMirrorsCallers) {
    WriteAll(folders_.Action(5, "dl_5"), RequestText(5, {{"http://user:secret@x/five", "sha1:null"}}));
    WriteAll(folders_.Action(5, "0"), "A");
    const std::uint32_t otherLoopback = 0x7F000002;  // 127.0.0.2: another local account's to bind
    for (const std::string command : {"", "-report", "-textreport", "-compressedtextreport", "-state?id=5"}) {
        for (const std::uint32_t address : {kOutside, otherLoopback}) {
            const Reply refused = Send("/" + command, "GET", "", address);
            EXPECT_EQ(refused.Header("x-vnt-download-mirror-status"), "13,0") << command;
            EXPECT_EQ(refused.output.find("secret"), std::string::npos) << command;
            // The refusal names the command without its parameters; the bare page, which has no
            // command word, is called "-report".
            const std::string word = command.empty() ? "-report" : command.substr(0, command.find('?'));
            EXPECT_NE(refused.Body().find("VNTMirrorRequest does not answer " + word + " requests from "),
                      std::string::npos)
                << refused.Body();
        }
        // (The text reports' cache is the process's: StateRetryAndReports
        // reads what it builds first.)
        if (command.find("textreport") == std::string::npos) {
            // The counterpart of the refusal: a permitted caller does see the URL, so its absence
            // above is due to the address.
            EXPECT_NE(Send("/" + command).output.find("http://user:secret@x/five"), std::string::npos) << command;
        }
    }
    EXPECT_EQ(Send("/-request?id=7", "POST", RequestText(7, {}), otherLoopback).Header("x-vnt-download-mirror-status"),
              "13,0");
    // The allow list opens them all; -version and -retry stay open to anyone.
    SetAgentNumber("VNTGather", "Download", "RequestAllowList", "10.0.0.1");
    EXPECT_NE(Send("/-state?id=5", "GET", "", kOutside).Body().find("http://user:secret@x/five"), std::string::npos);
    EXPECT_NE(Send("/-report", "GET", "", kOutside).Body().find("five"), std::string::npos);
    EXPECT_EQ(Send("/-version", "GET", "", otherLoopback).Header("x-vnt-download-mirror-status"), "1,0");
    // The status is "1,0" because action 5 is complete and there is nothing to retry; what counts
    // here is that the caller was not refused with 13.
    EXPECT_EQ(Send("/-retry?id=5", "GET", "", otherLoopback).Header("x-vnt-download-mirror-status"), "1,0");
}

// Checks the sorting by name first, which needs no folders, then the decision for full paths below
// a store.
TEST(DownloadTreeAccess, FilesByKind) {
    const std::string hash(40, 'a');
    const std::pair<std::string, DownloadTreeFile> cases[] = {
        {"12/1", DownloadTreeFile::Download},
        {"/12/0", DownloadTreeFile::Download},
        {"12\\3", DownloadTreeFile::Download},
        {"sha1/" + hash, DownloadTreeFile::Download},
        {"SHA1/" + std::string(40, 'F'), DownloadTreeFile::Download},
        {"sha256/" + std::string(64, 'b'), DownloadTreeFile::Download},
        {"12/dl_12", DownloadTreeFile::RequestFile},
        {"12/DL_12_3_", DownloadTreeFile::RequestFile},
        {"12/1_tmp", DownloadTreeFile::Private},
        {"12/1_hash", DownloadTreeFile::Private},
        {"12/pending", DownloadTreeFile::Private},
        {"12/failed", DownloadTreeFile::Private},
        {"12/retry", DownloadTreeFile::Private},
        {"12/sha1_1_" + hash, DownloadTreeFile::Private},
        {"12/1/x", DownloadTreeFile::Private},
        {"abc/1", DownloadTreeFile::Private},
        {"sha1/" + hash + "0", DownloadTreeFile::Private},
        {"sha1/cacheerror_" + hash, DownloadTreeFile::Private},
        {"cacheerror_" + hash, DownloadTreeFile::Private},
        {"md5/" + std::string(32, 'a'), DownloadTreeFile::Private},
        {"", DownloadTreeFile::Private},
    };
    for (const auto& [path, kind] : cases) EXPECT_EQ(ClassifyDownloadTreeFile(path), kind) << path;

    MirrorFolders folders;
    const std::string store = folders.Store();
    // The same files are asked for from both addresses: the numbered download is open to the
    // outside, the request and the partial file only to loopback.
    EXPECT_TRUE(MayServeDownloadTreeFile(store + "/12/1", kOutside));
    EXPECT_FALSE(MayServeDownloadTreeFile(store + "/12/dl_12", kOutside));
    EXPECT_FALSE(MayServeDownloadTreeFile(store + "/12/1_tmp", kOutside));
    EXPECT_TRUE(MayServeDownloadTreeFile(store + "/12/1_tmp", kLoopback));
    EXPECT_TRUE(MayServeDownloadTreeFile(store + "/12/dl_12", kLoopback));
    // The relay finds the tree with the letter case ignored; so does the refusal.
    std::string upper = store;
    // The cast to unsigned char is needed because toupper is undefined for negative values.
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    EXPECT_FALSE(MayServeDownloadTreeFile(upper + "/12/dl_12", kOutside));
    // A folder whose name merely begins like the store's is a different folder, so the rule for
    // request files does not apply.
    EXPECT_TRUE(MayServeDownloadTreeFile(store + "x/12/dl_12", kOutside));  // not the tree
    EXPECT_TRUE(MayServeDownloadTreeFile("/elsewhere/12/dl_12", kOutside));
}

// Errors of the mirror travel in the status header and the body; the HTTP status is 200 in all
// these cases, which the last check in the loop holds fixed.
TEST_F(MirrorCommandsTest, CommandTableAndErrors) {
    struct Case {
        std::string path;
        std::string method;
        std::string body;
        std::string status;  // x-vnt-download-mirror-status
        std::string text;
    };
    // The first row has both a wrong method and an empty body and expects 11, so the method is
    // checked before the length. An id that is absent, empty or not a number gives 14 with three
    // different texts.
    const Case cases[] = {
        {"/-request?id=5", "GET", "", "11,0", "Incorrect submit method."},
        {"/-request?id=5", "POST", "", "12,0", "Missing content length or empty request."},
        {"/-request", "POST", "x", "14,0", "Missing required parameter(s)."},
        {"/-request?id=", "POST", "x", "14,0", "Missing action id."},
        {"/-request?id=abc", "POST", "x", "14,0", "Invalid action id."},
        {"/-state?id=5", "POST", "", "11,0", "Incorrect submit method."},
        {"/-retry?id=5", "GET", "", "1,0", "That download has not failed."},
        {"/-version", "GET", "", "1,0", "VNTMirrorRequest version 7.0.9.110"},
        {"/-nosuch", "GET", "", "9,0", "invalid command"},
        {"/-state?id=5", "GET", "", "15,0", "Unknown ID\r\n"},
    };
    for (const Case& c : cases) {
        const Reply reply = Send(c.path, c.method, c.body);
        EXPECT_EQ(reply.Header("x-vnt-download-mirror-status"), c.status) << c.path;
        EXPECT_NE(reply.Body().find(c.text), std::string::npos) << c.path << "\n" << reply.output;
        // rfind with position 0 matches only at the start of the text.
        EXPECT_EQ(reply.output.rfind("HTTP/1.1 200 OK\r\n", 0), 0u) << c.path;
    }
    // With the parameter given twice the last one wins, and its name is read in any letter case.
    EXPECT_EQ(GetActionIdParameter("/x?id=7&id=9"), 9u);
    EXPECT_EQ(GetActionIdParameter("/x?ID=7"), 7u);
}

// Sets up one action per state: 5 failed, 6 ready, 8 in progress and 9 queued. The same four are
// then read through the state command, the HTML page and the text reports, and action 5 is retried
// at the end, since that changes its state.
TEST_F(MirrorCommandsTest, StateRetryAndReports) {
    // Markup in a URL and in the error text must come out escaped in HTML and XML, yet unchanged
    // in the plain state answer.
    const std::string bad = "http://x/<script>alert(1)</script>";
    WriteAll(folders_.Action(5, "dl_5"), RequestText(5, {{bad, "sha1:null"}}));
    WriteAll(folders_.Action(5, "failed"), "Failure <b>here</b>");
    WriteAll(folders_.Action(6, "dl_6"), RequestText(6, {{"http://x/six", "sha1:null"}}));
    WriteAll(folders_.Action(6, "0"), "A");
    WriteAll(folders_.Action(8, "dl_8"), RequestText(8, {{"http://x/eight", "sha1:null"}}));
    // One slot of "pending", low byte first: 16 bytes expected. The explicit length keeps the zero
    // bytes, which would otherwise end the string.
    WriteAll(folders_.Action(8, "pending"), std::string("\x10\0\0\0", 4));
    WriteAll(folders_.Action(8, "1_tmp"), "12345");
    WriteAll(folders_.InboxFile("dl_9"), RequestText(9, {}));

    const Reply failed = Send("/-state?id=5");
    EXPECT_EQ(failed.Header("x-vnt-download-mirror-status"), "4,0");
    EXPECT_EQ(failed.Body(), "Failed\r\nError log follows\r\nFailure <b>here</b>");
    const Reply progress = Send("/-state?id=8");
    // The five bytes of "1_tmp" against the 16 of "pending". The state command says "Pending" for
    // code 3, while the page lists the same action under "In process".
    EXPECT_EQ(progress.Body(), "Pending\r\nurl 1 5 bytes of 16: http://x/eight\r\n");
    // A complete action reports its URLs without sizes, hence 0 of 0.
    EXPECT_EQ(Send("/-state?id=6").Body(), "Success\r\nurl 1 0 bytes of 0: http://x/six\r\n");
    EXPECT_EQ(Send("/-state?id=9").Header("x-vnt-download-mirror-status"), "3,0");

    const Reply page = Send("/");
    const std::string html = page.Body();
    EXPECT_EQ(page.Header("Content-Type"), "text/html");
    EXPECT_EQ(html.find("<script>"), std::string::npos) << html;
    EXPECT_NE(html.find("&lt;script&gt;alert(1)&lt;/script&gt;"), std::string::npos) << html;
    EXPECT_NE(html.find("Error Status: Failure &lt;b&gt;here&lt;/b&gt;"), std::string::npos);
    EXPECT_NE(html.find("<A HREF=\"/cgi-bin/vivazododuvo/VNTMirrorRequest.exe/-retry?id=5\">Retry Mirror Request</A>"),
              std::string::npos)
        << html;
    // Each heading has to come before the action that belongs under it.
    EXPECT_LT(html.find("<b>Failed:</b>"), html.find("Action: 5"));
    EXPECT_LT(html.find("<b>Ready:</b>"), html.find("Action: 6"));
    EXPECT_LT(html.find("<b>In process:</b>"), html.find("Action: 8 downloading"));
    EXPECT_LT(html.find("<b>Pending:</b>"), html.find("Action: 9"));
    EXPECT_EQ(Send("/-report").Body(), html);

    DownloadStatusReportCache& cache = DownloadStatusReportCache::The();
    const Reply text = Send("/-textreport");
    const Reply compressed = Send("/-compressedtextreport");
    EXPECT_EQ(text.Header("Content-Type"), "text/plain");
    // Both forms must carry the same report, one of them compressed with zlib.
    EXPECT_EQ(Inflate(compressed.Body()), text.Body());
    const std::string xml = text.Body();
    EXPECT_EQ(xml.rfind("<?xml version=\"1.0\"?>\r\n<DownloadMirrorStatusReport>", 0), 0u) << xml;
    // The status of a ready action is returned before its date is set, so the default Instant is
    // printed, the start of 1970.
    EXPECT_NE(xml.find("<ActionStatus ActionID=\"6\" ActionState=\"Ready\" Error=\"\" Active=\"0\" Date=\"Thu, 01 Jan "
                       "1970 00:00:00 +0000\">"),
              std::string::npos)
        << xml;
    EXPECT_NE(xml.find("URL=\"http://x/&lt;script&gt;alert(1)&lt;/script&gt;\""), std::string::npos) << xml;
    (void)cache;

    EXPECT_NE(Send("/-retry?id=5").Body().find("Request retry started."), std::string::npos);
    // A retry puts the request kept in the action's folder back into the inbox, unchanged.
    EXPECT_EQ(ReadAll(folders_.InboxFile("dl_5")), ReadAll(folders_.Action(5, "dl_5")));
}

// Drives the cache with a clock of its own, so that ageing takes no real time, and counts the
// rebuilds started.
TEST(MirrorStatusReport, CacheIsRebuiltInTheBackgroundWhenStale) {
    MirrorFolders folders;
    EXPECT_EQ(DownloadMirrorStatusReportText({}),
              "<?xml version=\"1.0\"?>\r\n<DownloadMirrorStatusReport></DownloadMirrorStatusReport>");
    DownloadStatusReportCache& cache = DownloadStatusReportCache::The();
    TimeInterval now = TimeInterval::Seconds(1000);
    cache.SetClock([&now] { return now; });
    cache.Build();
    // Earlier tests of the process may have started rebuilds, so only the difference from here
    // counts.
    const int started = cache.RebuildsStarted();
    upload_test::StringClient client("");
    // At 4 seconds the report is still fresh and no rebuild starts; the 2 seconds added next make
    // it 6, which is stale.
    now += TimeInterval::Seconds(4);
    cache.WriteCachedStatusReport(client, false);
    EXPECT_EQ(cache.RebuildsStarted(), started);
    now += TimeInterval::Seconds(2);
    cache.WriteCachedStatusReport(client, false);
    // A second reader, in the other format, must not start another rebuild.
    cache.WriteCachedStatusReport(client, true);
    // The rebuild runs in the background, so it has to end before the folders and the clock's
    // variable go away.
    cache.WaitForRebuild();
    EXPECT_EQ(cache.RebuildsStarted(), started + 1);
    // The clock refers to the local variable now, and the cache outlives this test; leaving it set
    // would keep a dangling reference.
    cache.SetClock({});
}
