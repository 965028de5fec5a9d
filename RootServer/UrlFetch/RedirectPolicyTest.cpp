// Redirects of the library transfer, against real servers on this machine:
// an upstream that redirects, and services of the machine it points at (a
// second server on loopback, one on the machine's own network address).

#include "RootServer/UrlFetch/RedirectPolicyInternal.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <ifaddrs.h>
#include <netinet/in.h>

#include <filesystem>

#include "RootServer/DownloadTransfer/DownloadErrors.h"
#include "RootServer/DownloadTransfer/HttpRestartableHandler.h"
#include "RootServer/DownloadTransfer/UpstreamTestServer.h"
#include "RootServer/UrlFetch/UrlFetch.h"
#include "RootServer/UrlFetch/UrlFetchInternal.h"
#include "Sharewell/Files/TestFolder.h"
#include "Sharewell/OpenSSL/OpenSSLHash.h"

namespace {

// An IPv4 address of the machine other than loopback (host order); 0 when
// it has none.
std::uint32_t OwnNetworkAddress() {
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) return 0;
    std::uint32_t found = 0;
    // Stops at the first match. Interfaces without an address and those of other families are
    // skipped.
    for (const ifaddrs* entry = list; entry && !found; entry = entry->ifa_next) {
        if (!entry->ifa_addr || entry->ifa_addr->sa_family != AF_INET) continue;
        const std::uint32_t address = ntohl(reinterpret_cast<const sockaddr_in*>(entry->ifa_addr)->sin_addr.s_addr);
        // In host order the top byte is the first number of the address, so the whole 127.x.x.x
        // block is passed over, not just 127.0.0.1.
        if ((address >> 24) != 127) found = address;
    }
    freeifaddrs(list);
    return found;
}

// Tries IPv4 first, then IPv6. A text that is neither keeps the zeroed family, which
// IsInPublicRange reports as not public, so a mistyped address in a case that expects false would
// go unnoticed.
sockaddr_storage Parse(const char* text) {
    sockaddr_storage address{};
    if (inet_pton(AF_INET, text, &reinterpret_cast<sockaddr_in*>(&address)->sin_addr) == 1)
        address.ss_family = AF_INET;
    else if (inet_pton(AF_INET6, text, &reinterpret_cast<sockaddr_in6*>(&address)->sin6_addr) == 1)
        address.ss_family = AF_INET6;
    return address;
}

// Gives each test its own upstream server and two ways to fetch from it, Fetch and Download, so
// that the same redirect can be checked through both.
class RedirectTest : public TestFolder {
protected:
    void SetUp() override {
        TestFolder::SetUp();
        EnableUrlMonikers(true);
        SetFetchThroughService(false);
        upstream_.SetFile("/file", kContent);
    }
    // Turns off what SetUp turned on before the base class cleans up, so the setting does not
    // carry over into the next test.
    void TearDown() override {
        EnableUrlMonikers(false);
        TestFolder::TearDown();
    }
    // The library fetch of the path into a file: its result.
    FetchResult Fetch(const std::string& path) {
        HeaderHandler headers;
        GetPostConnectionSettings direct;
        FetchResult result;
        FetchFile(result, upstream_.URL(path), Location("fetched"), nullptr, headers, direct, {}, {}, {});
        return result;
    }
    // The download engine's library transfer of the path; "" when it
    // succeeded, else its failure's text.
    std::string Download(const std::string& path) {
        DownloadItemList items;
        items.Add(ConstData(""), ConstData(""), ConstData(""));
        HttpRestartableHandler handler;
        // Download runs many times in one test and writes the same file; without the removal, the
        // bytes of an earlier case could pass for a success of this one.
        std::filesystem::remove(Path("1"));
        handler.Setup(items[0], upstream_.URL(path), Location(), 1, DownloadThrottle{});
        handler.PrepareTarget();
        bool timedOut = false;
        try {
            RunMonikerTransfer(handler, TimeInterval::Seconds(10), timedOut);
            // Completion alone is not enough: the bytes are compared as well, so the body of a
            // redirect answer saved as the file would show up as "incomplete".
            return handler.IsComplete() && ReadFile("1") == kContent ? "" : "incomplete";
        } catch (const DownloadRedirectRefused& refused) {
            handler.CloseFiles();
            return refused.GetMessage();
        } catch (...) {
            handler.CloseFiles();
            // This text contains none of the expected refusals and is not empty, so it fails the
            // check of a followed case and of a refused one alike.
            return "another failure";
        }
    }

    const std::string kContent = "the file's bytes";
    download_test::UpstreamServer upstream_;
};

}  // namespace

// Sends every case through both transports. Followed cases must deliver the file; refused ones
// must fail with the stated reason and leave the second server without a single request.
TEST_F(RedirectTest, RedirectsStayOnTheOriginalOrGoToAPublicAddress) {
    // A service of this machine a redirect might point at.
    download_test::UpstreamServer inside;
    inside.SetFile("/cgi-bin/vivazododuvo/ClientRegister.exe?RequestType=NotifyAllClients", "notified");
    const std::string port = std::to_string(upstream_.Port());
    struct Case {
        const char* what;
        std::string location;
        int status;
        const char* refusal;  // nullptr: followed to the file
    };
    const Case cases[] = {
        {"the same host and port, relative", "/file", 302, nullptr},
        {"the same host and port, absolute", "http://127.0.0.1:" + port + "/file", 301, nullptr},
        {"twice on the same server", "/again", 307, nullptr},
        {"another port of loopback",
         inside.URL("/cgi-bin/vivazododuvo/ClientRegister.exe?RequestType=NotifyAllClients"), 302,
         "its host has the address 127.0.0.1"},
        {"another loopback address", "http://127.0.0.2:" + port + "/file", 302, "its host has the address 127.0.0.2"},
        {"the same server by another name", "http://localhost:" + port + "/file", 302,
         "not a public address of another machine"},
        {"the link-local metadata address", "http://169.254.169.254/latest/meta-data/", 302,
         "its host has the address 169.254.169.254"},
        {"a private network", "http://10.11.12.13/file", 303, "its host has the address 10.11.12.13"},
        {"IPv6 loopback", "http://[::1]:" + port + "/file", 308, "its host has the address ::1"},
        {"another scheme, same host and port", "https://127.0.0.1:" + port + "/file", 302,
         "leaves the scheme http for https"},
        {"FTP", "ftp://127.0.0.1/file", 302, "leaves the scheme http for ftp"},
        {"a second hop to another port", "/to-inside", 302, "its host has the address 127.0.0.1"},
    };
    // These give the two-hop cases their second step: /moved3 leads to /again and then to /file,
    // while /moved12 leads to /to-inside and then to the other server. In the latter the first hop
    // is allowed and the second refused, which shows that each Location is judged, not just the
    // first.
    upstream_.Redirect("/again", "/file", 302);
    upstream_.Redirect("/to-inside",
                       inside.URL("/cgi-bin/vivazododuvo/ClientRegister.exe?RequestType=NotifyAllClients"), 302);
    int index = 0;
    for (const Case& c : cases) {
        // Each case gets a path of its own, /moved1 to /moved12, so no redirect replaces another
        // on the shared upstream server.
        const std::string path = "/moved" + std::to_string(++index);
        upstream_.Redirect(path, c.location, c.status);
        const FetchResult fetched = Fetch(path);
        const std::string downloaded = Download(path);
        // A followed case is finished here; the checks after this block are for refusals only.
        if (!c.refusal) {
            EXPECT_TRUE(fetched.IsSuccess()) << c.what << ": " << fetched.DescribeWithDetail();
            EXPECT_EQ(ReadFile("fetched"), kContent) << c.what;
            EXPECT_EQ(downloaded, "") << c.what;
            continue;
        }
        EXPECT_FALSE(fetched.IsSuccess()) << c.what;
        EXPECT_EQ(fetched.GetKind(), 23u) << c.what;
        // The detail must hold both the fixed wording that CheckRedirect and the peer checks put
        // before the reason, and the reason of this very case. A fetch that failed for some other
        // cause would not pass.
        EXPECT_NE(fetched.GetDetail().find("was not followed: "), std::string::npos)
            << c.what << ": " << fetched.GetDetail();
        EXPECT_NE(fetched.GetDetail().find(c.refusal), std::string::npos) << c.what << ": " << fetched.GetDetail();
        // All cases write to the same "fetched", so this also shows that nothing remains there
        // from a case that was followed earlier.
        EXPECT_EQ(ReadFile("fetched"), "") << c.what;
        EXPECT_NE(downloaded.find(c.refusal), std::string::npos) << c.what << ": " << downloaded;
    }
    // Nothing reached the service of this machine.
    EXPECT_EQ(inside.Requests().size(), 0u);
    EXPECT_EQ(upstream_.RequestCount("/file"), 6);  // three followed cases, two transports
}

// Covers the part of IsPublicAddress that the range tables cannot: a machine may hold an address
// in a public range, which only the interface list reveals as its own. If the address is private,
// the range test refuses it with the same wording, so the expectation holds on either kind of
// machine.
TEST_F(RedirectTest, TheMachinesOwnNetworkAddressIsNoPublicOne) {
    const std::uint32_t own = OwnNetworkAddress();
    // On a machine with loopback alone there is nothing to test, and the test is skipped, not
    // failed.
    if (own == 0) GTEST_SKIP() << "the machine has no address but loopback";
    download_test::UpstreamServer onNetwork(own);
    onNetwork.SetFile("/service", "a service of this machine");
    upstream_.Redirect("/moved", onNetwork.URL("/service"));
    const FetchResult fetched = Fetch("/moved");
    EXPECT_NE(fetched.GetDetail().find("not a public address of another machine"), std::string::npos)
        << fetched.GetDetail();
    EXPECT_NE(Download("/moved").find("not a public address"), std::string::npos);
    // The refusal has to come before any request: a service that had been asked and whose answer
    // was then dropped would be counted here.
    EXPECT_EQ(onNetwork.Requests().size(), 0u);
}

// Checks the range tables alone through IsInPublicRange, so the results do not depend on the
// addresses of the machine that runs the test.
TEST(RedirectPolicy, PublicAddresses) {
    struct Case {
        const char* address;
        bool publicAddress;
    };
    const Case cases[] = {
        {"8.8.8.8", true},
        {"93.184.216.34", true},
        {"172.32.0.1", true},
        {"100.128.0.1", true},
        {"0.0.0.0", false},
        {"10.0.0.1", false},
        {"100.64.0.1", false},
        {"127.0.0.2", false},
        {"169.254.169.254", false},
        {"172.16.5.4", false},
        {"172.31.255.255", false},
        {"192.168.1.1", false},
        {"198.18.0.1", false},
        {"224.0.0.1", false},
        {"255.255.255.255", false},
        {"2606:4700::1111", true},
        {"::", false},
        {"::1", false},
        {"fe80::1", false},
        {"fd00::1", false},
        {"ff02::1", false},
        {"::ffff:127.0.0.1", false},
        {"::ffff:8.8.8.8", true},
        {"64:ff9b::a00:1", false},
        {"2002:7f00:1::", false},
        {"2002:808:808::", true},
        {"fec0::1", false},
    };
    for (const Case& c : cases) {
        const sockaddr_storage address = Parse(c.address);
        EXPECT_EQ(IsInPublicRange(reinterpret_cast<const sockaddr*>(&address)), c.publicAddress) << c.address;
    }
    // Redirects between the same host's URLs by text.
    EXPECT_EQ(RefuseRedirect("http://Example.COM/a", "http://example.com:80/b"), "");
    // The scheme is compared before the host, so the same host does not excuse the step from https
    // to http, and no name is looked up.
    EXPECT_EQ(RefuseRedirect("https://example.com/a", "http://example.com/b"), "it leaves the scheme https for http");
    // The original parses, so the refusal speaks of the target; an unreadable original would give
    // a different text.
    EXPECT_EQ(RefuseRedirect("http://example.com:8080/a", "not a url"), "its URL cannot be read");
}
