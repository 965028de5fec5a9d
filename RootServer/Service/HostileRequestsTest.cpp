// The VNTRootServer program under hostile requests, run in the console with a
// private installation root: a decompression bomb, a bundle with a bad
// checksum, slow and cut bodies, floods of headers and idle connections,
// oversized uploads, publications and partial uploads past the buffer
// limits, fetches of uploads still arriving, requests for downloads of any
// number, control commands and take-overs of computer ids from a stranger's
// address, hundreds of trickling posts and one address asking for every
// request slot. Each gets its bounded answer, and the refusals their lines
// in the log; the program's
// memory and thread count (read from /proc) stay within their bounds, and an
// ordinary agent posting all the while has every report taken.

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sched.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "RootServer/ClientRegister/ClientRegisterTestSupport.h"
#include "Sharewell/Compressed/CompressedFileWriter.h"
#include "Sharewell/HTTP/Server/HTTPServerTestSupport.h"
#include "Sharewell/OpenSSL/OpenSSLHash.h"
#include "Sharewell/Settings/Configuration.h"
#include "Sharewell/TestSupport/BuildPath.h"
#include "Sharewell/TestSupport/ScriptedHTTPPeer.h"
#include "Sharewell/TestSupport/SettingsTestSupport.h"
#include "Sharewell/TestSupport/TemporaryFolder.h"
#include "Windows/Service/ServiceTestSupport.h"

namespace {

using namespace std::chrono_literals;

const std::string kProgram = VNT_ROOTSERVER_PATH;
const std::string kPostResults = "/cgi-bin/vivazododuvo/PostResults.exe";
const std::string kClientRegister = "/cgi-bin/vivazododuvo/clientregister.exe";
const std::string kPropagation = "/cgi-bin/VNPropServer/VNPropServer.exe";

// The bounds the program must stay within while it is attacked: its resident
// memory (the address sanitizer's shadow memory comes on top when the program
// is built with it), and its threads (the loop, the log writer, the stop
// watcher and the workers of a few ordinary requests).
#if defined(__SANITIZE_ADDRESS__)
constexpr std::uint64_t kMemoryBoundKiB = 256 * 1024;
#else
constexpr std::uint64_t kMemoryBoundKiB = 64 * 1024;
#endif
// The threads the program may run: the bound of one event loop, and one
// thread for each further loop (one per processor it may run on, which it
// inherits from this process).
std::uint64_t ThreadBound() {
    cpu_set_t set;
    CPU_ZERO(&set);
    const int processors = ::sched_getaffinity(0, sizeof set, &set) == 0 ? CPU_COUNT(&set) : 1;
    return 48 + static_cast<std::uint64_t>(processors > 1 ? processors - 1 : 0);
}
const std::uint64_t kThreadBound = ThreadBound();

void SetAgentSetting(const char* subsection, const char* name, const std::string& text) {
    ASSERT_TRUE(WriteConfigurationString(2, "VNTRelay", subsection, name, ConstData(text)));
}

// A field of /proc/<pid>/status, in its own unit (kB for memory).
std::uint64_t ProcessStatus(pid_t pid, const std::string& field) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind(field + ":", 0) == 0) return std::stoull(line.substr(field.size() + 1));
    }
    return 0;
}

std::size_t FileCount(const std::string& folder) {
    std::size_t count = 0;
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ignored)) {
        if (entry.is_regular_file()) ++count;
    }
    return count;
}

// The "_" files of posts being stored.
std::size_t PendingFileCount(const std::string& folder) {
    std::size_t count = 0;
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ignored)) {
        if (entry.is_regular_file() && entry.path().filename().string().rfind('_', 0) == 0) ++count;
    }
    return count;
}

// The bytes of the regular files in a folder and its subfolders.
std::uint64_t FolderBytes(const std::string& folder) {
    std::uint64_t bytes = 0;
    std::error_code ignored;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder, ignored)) {
        if (entry.is_regular_file()) bytes += entry.file_size();
    }
    return bytes;
}

// A range of an upload and the server's answer ("Success..." or the error).
std::string Upload(std::uint32_t port, const std::string& sha1, const std::string& webName, std::uint64_t start,
                   const std::string& bytes, std::uint64_t total) {
    const std::string target = "/PostFile?sha1=" + sha1 + (webName.empty() ? "" : "&wwwname=" + webName) +
                               "&range=" + std::to_string(start) + "," + std::to_string(start + bytes.size() - 1) +
                               "," + std::to_string(total);
    return http_test::Exchange(port, "POST " + target + " HTTP/1.1\r\nHost: x\r\nContent-Length: " +
                                         std::to_string(bytes.size()) + "\r\n\r\n" + bytes)
        .body;
}

bool Succeeded(const std::string& reply) { return reply.rfind("Success", 0) == 0; }

std::string SHA1Of(const std::string& bytes) { return ComputeHash(ConstData(bytes), GetSHA1Digest()).ToHex(); }

std::string BigEndian64(std::uint64_t value) {
    std::string bytes(8, '\0');
    for (int i = 7; i >= 0; --i, value >>= 8) bytes[static_cast<std::size_t>(i)] = static_cast<char>(value & 0xff);
    return bytes;
}

// A compressed bundle of "PRFILE:" records, written through the program's
// own compressed-file writer; the records come from a generator so that a
// bomb never sits in the test's memory whole.
std::string Bundle(const std::string& scratch, const std::function<void(DataReceiver&)>& records) {
    {
        CompressedFileWriter writer{FileLocation(scratch)};
        records(writer);
        writer.End();
        writer.Close();
    }
    std::string bytes = test_support::ReadWholeFile(scratch);
    std::filesystem::remove(scratch);
    return bytes;
}

// Elements nested a megabyte deep, as one attacker's document.
std::string DeepXML() {
    std::string text = "<?xml version=\"1.0\"?>";
    for (int i = 0; i < 350000; ++i) text += "<a>";
    return text;
}

// A compressed propagation message (unsigned: it is judged only after it
// is read) whose header comes from the caller and whose body repeats one
// text, generated as it is compressed.
std::string PropagationBomb(const std::string& scratch, const std::string& header, const std::string& repeated,
                            std::uint64_t bytes) {
    return Bundle(scratch, [&](DataReceiver& writer) {
        writer.Receive(ConstData(header));
        std::string block;
        while (block.size() < (1u << 20)) block += repeated;
        for (std::uint64_t sent = 0; sent < bytes; sent += block.size()) writer.Receive(ConstData(block));
    });
}

const std::string kPropagationFields =
    "X-PatchelSitePropagationRequest: TransferSitePackage\r\nX-PatchelSitePropagationToken: 1\r\n"
    "X-PatchelSitePropagationSiteName: actionsite\r\nX-PatchelSitePropagationProtocolVersion: 1.2\r\n";

// The program in the console; its status lines go to a file, so that no
// output pipe can fill and stall it.
class HostileBench {
public:
    // readTimeOut: the seconds a connection may stay silent; short by default
    // so that the slow clients are seen off within the test, as are the
    // window and grace time of the minimum body rate. The plug-in slots are
    // few, two to an address, and bodies over 1 MiB stream to their plug-ins
    // (shorter ones wait in the spool); more settings of "HTTPServer" may
    // replace these.
    explicit HostileBench(const std::string& readTimeOut = "3",
                          const std::vector<std::pair<const char*, std::string>>& more = {})
        : port_(test_support::UnusedPort()) {
        SetAgentSetting("HTTPServer", "PortNumber", std::to_string(port_));
        SetAgentSetting("HTTPServer", "HostName", "127.0.0.1");
        SetAgentSetting("HTTPServer", "LogFilePath", root_.Path() + "/rootserver.log");
        SetAgentSetting("HTTPServer", "ServerRootPath", root_.Path() + "/wwwrootvnt");
        SetAgentSetting("HTTPServer", "ReadTimeOut", readTimeOut);
        SetAgentSetting("HTTPServer", "MaxConnections", "300");
        SetAgentSetting("HTTPServer", "ReceiveRateWindow", "2");
        SetAgentSetting("HTTPServer", "ReceiveRateGrace", "1");
        SetAgentSetting("HTTPServer", "MaxPlugInThreads", "16");
        SetAgentSetting("HTTPServer", "MaxPlugInThreadsPerAddress", "2");
        SetAgentSetting("HTTPServer", "MaxSpooledBodySize", std::to_string(1 << 20));
        SetAgentSetting("HTTPServer", "BodySpoolPath", root_.Path() + "/spool");
        for (const auto& [name, value] : more) SetAgentSetting("HTTPServer", name, value);
        SetAgentSetting("Download", "InboxRequestLimit", "40");
        // The registration list is written after every request.
        EXPECT_TRUE(WriteConfigurationString(2, "Veroridira Dezovu", "ClientRegister", "RegistrationListWritePeriod",
                                             ConstData("0")));
        EXPECT_TRUE(
            WriteConfigurationString(1, "Veroridira Dezovu", "GatherService", "InboxLocation", ConstData(Inbox())));
        EXPECT_TRUE(WriteConfigurationNumber(1, "Veroridira Dezovu", "PostResults", "SkipDecompressionFlag", 0));
        std::filesystem::create_directories(root_.Path() + "/wwwrootvnt");
        std::filesystem::create_directories(root_.Path() + "/spool");
        std::filesystem::create_directories(Inbox());
        std::ofstream(root_.Path() + "/wwwrootvnt/index.html") << "hello";
        std::map<std::string, std::string> environment{{"NOTIFY_SOCKET", ""}, {"VNT_INSTALL_ROOT", root_.Path()}};
#if defined(__SANITIZE_ADDRESS__)
        // A small quarantine, so that the address sanitizer gives freed
        // memory back as the allocator would: its default quarantine of 256
        // MiB would count in the memory bound as far as the machine's speed
        // let it fill.
        const char* options = std::getenv("ASAN_OPTIONS");
        environment["ASAN_OPTIONS"] = std::string(options != nullptr ? options : "") +
                                      (options != nullptr && *options != '\0' ? ":" : "") + "quarantine_size_mb=16";
#endif
        child_ = std::make_unique<service_test::ChildProcess>(kProgram, std::vector<std::string>{"-d"}, environment);
        running_ = http_test::WaitFor(
            [this] {
                try {
                    return Get("/index.html").body == "hello";
                } catch (const std::exception&) {
                    return false;  // not listening yet
                }
            },
            30s);
    }
    ~HostileBench() {
        child_->Signal(SIGKILL);
        child_->Finish();
    }

    bool IsRunning() const { return running_; }
    std::uint32_t Port() const { return port_; }
    pid_t Pid() const { return child_->Pid(); }
    std::string Root() const { return root_.Path(); }
    std::string Inbox() const { return root_.Path() + "/inbox"; }
    std::string BufferDirectory() const { return root_.Path() + "/VNT Relay/ReportIngestData/BufferDir"; }
    std::string UploadBuffer() const { return root_.Path() + "/VNT Server/UploadManagerData/BufferDir/sha1"; }
    std::string PublishedUploads() const { return root_.Path() + "/wwwrootvnt/Uploads"; }
    std::string Downloads() const { return root_.Path() + "/wwwrootvnt/vnmirror/downloads"; }
    std::string RegistrationList() const { return root_.Path() + "/ClientRegisterData/registrationlist.txt"; }
    std::string Log() const { return test_support::ReadWholeFile(root_.Path() + "/rootserver.log"); }

    http_test::ParsedResponse Get(const std::string& target) {
        return http_test::Exchange(port_, "GET " + target + " HTTP/1.1\r\nHost: x\r\n\r\n");
    }
    // From the client address source (a loopback address) when given.
    http_test::ParsedResponse Post(const std::string& target, const std::string& body, const char* source = nullptr) {
        http_test::TestClient client(port_, 20s, source);
        client.Send("POST " + target + " HTTP/1.1\r\nHost: x\r\nContent-Length: " + std::to_string(body.size()) +
                    "\r\n\r\n" + body);
        return client.ReceiveResponse();
    }
    // Whether the log has a refusal of the reason for the client.
    bool Refused(const std::string& client, const std::string& reason) const {
        return Log().find("HTTPServer: refused " + client + ": " + reason) != std::string::npos;
    }

    // A post to a plug-in that answers in the CGI program's form (lines
    // ended by LF, which the HTTP test client does not read): the bytes
    // received until the text is seen or the server closes.
    std::string PostForText(const std::string& target, const std::string& body, const std::string& text) {
        http_test::TestClient client(port_, 120s);
        client.Send("POST " + target + " HTTP/1.1\r\nHost: x\r\nContent-Length: " + std::to_string(body.size()) +
                    "\r\n\r\n" + body);
        std::string all;
        for (std::string more = client.ReceiveSome(); !more.empty() && all.find(text) == std::string::npos;
             more = client.ReceiveSome())
            all += more;
        return all;
    }

    // The highest resident memory and thread count seen since the start.
    std::uint64_t PeakMemoryKiB() const { return ProcessStatus(Pid(), "VmHWM"); }
    std::uint64_t Threads() const { return ProcessStatus(Pid(), "Threads"); }

private:
    TemporaryInstallationRoot root_;
    std::uint32_t port_;
    std::unique_ptr<service_test::ChildProcess> child_;
    bool running_ = false;
};

// An ordinary agent (at 127.0.0.2, an address of its own) that posts a small
// report every few milliseconds and counts what was taken and what was not.
class OrdinaryAgent {
public:
    explicit OrdinaryAgent(std::uint32_t port) : port_(port) {
        thread_ = std::thread([this] {
            while (!stop_) {
                http_test::TestClient client(port_, 20s, "127.0.0.2");
                client.Send("POST " + kPostResults + " HTTP/1.1\r\nContent-Length: 15\r\n\r\nordinary report");
                const http_test::ParsedResponse reply = client.ReceiveResponse();
                if (reply.Header("x-vantrel-zazadivi-status") == "1")
                    ++taken;
                else
                    ++refused;
                std::this_thread::sleep_for(20ms);
            }
        });
    }
    ~OrdinaryAgent() { Stop(); }
    void Stop() {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
    }

    std::atomic<int> taken{0};
    std::atomic<int> refused{0};

private:
    std::uint32_t port_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

TEST(VNTRootServerHostileRequests, EachGetsItsBoundedAnswerWhileOrdinaryReportsAreTaken) {
    HostileBench bench;
    ASSERT_TRUE(bench.IsRunning()) << bench.Log();
    OrdinaryAgent agent(bench.Port());
    const std::string scratch = bench.Root() + "/scratch";
    std::size_t expectedBufferFiles = 0;

    struct Attack {
        const char* name;
        std::function<void()> run;
    };
    const Attack attacks[] = {
        {"a large legal post",
         [&] {
             // Below the post limit: taken, and the buffer directory's limits
             // leave room for everyone else's reports after it.
             EXPECT_EQ(bench.Post(kPostResults, std::string(4 << 20, 'r')).Header("x-vantrel-zazadivi-status"), "1");
             ++expectedBufferFiles;
         }},
        {"decompression bomb of one report",
         [&] {
             // 256 MiB of one byte in one record compress to a quarter of a
             // megabyte: a report longer than a post may be, which its record's
             // length tells at once, refused as the plain report would be
             // (it was taken, and its filling service dropped it).
             const std::string bomb = Bundle(scratch, [](DataReceiver& writer) {
                 const std::uint64_t size = 256ull << 20;
                 writer.Receive(ConstData("PRFILE:" + BigEndian64(size)));
                 const std::string block(1 << 20, 'a');
                 for (std::uint64_t sent = 0; sent < size; sent += block.size()) writer.Receive(ConstData(block));
             });
             EXPECT_LT(bomb.size(), 1u << 20);
             const http_test::ParsedResponse reply = bench.Post(kPostResults, bomb);
             EXPECT_EQ(reply.Header("x-vantrel-zazadivi-status"), "0");
             EXPECT_EQ(reply.body, "Error: Content length exceeds maximum post length limit.\r\n");
         }},
        {"decompression bomb of many reports",
         [&] {
             // The same 256 MiB in records of 1 MiB, each as long as a post
             // may be: the split gives up at the decompressed-size limit and
             // the bundle is kept whole, as it came.
             const std::string bomb = Bundle(scratch, [](DataReceiver& writer) {
                 const std::string block(1 << 20, 'a');
                 for (std::uint64_t sent = 0; sent < 256ull << 20; sent += block.size()) {
                     writer.Receive(ConstData("PRFILE:" + BigEndian64(block.size())));
                     writer.Receive(ConstData(block));
                 }
             });
             EXPECT_LT(bomb.size(), 1u << 20);
             const http_test::ParsedResponse reply = bench.Post(kPostResults, bomb);
             EXPECT_EQ(reply.Header("x-vantrel-zazadivi-status"), "1");
             ++expectedBufferFiles;
         }},
        {"bundle with a bad checksum",
         [&] {
             std::string bundle = Bundle(scratch, [](DataReceiver& writer) {
                 for (const std::string body : {"first report", "second report"})
                     writer.Receive(ConstData("PRFILE:" + BigEndian64(body.size()) + body));
             });
             bundle[9] = static_cast<char>(bundle[9] ^ 0x5a);
             EXPECT_EQ(bench.Post(kPostResults, bundle).Header("x-vantrel-zazadivi-status"), "1");
             ++expectedBufferFiles;  // kept whole: none of its records goes its own way
         }},
        {"a 64 MiB text as a replication request",
         [&] {
             // Read in 16 KiB pieces as it arrives: refused at the text bound
             // of replication documents (whose data are attributes), the text
             // never held.
             const std::uint64_t before = bench.PeakMemoryKiB();
             const std::string body =
                 "<ServerSequenceList><a>" + std::string(64 << 20, 't') + "</a></ServerSequenceList>";
             const http_test::ParsedResponse reply = bench.Post(kClientRegister + "?RequestType=Replicate", body);
             EXPECT_NE(reply.body.find("Error parsing posted replication request data."), std::string::npos)
                 << reply.body.substr(0, 300);
             EXPECT_LE(bench.PeakMemoryKiB(), before + 8 * 1024);
         }},
        {"a replication peer's reply longer than the bound",
         [&] {
             // Announced as a gigabyte: refused at its head, nothing of it kept
             // (first of the peers' replies: their failure lines are rate-limited).
             test_support::ScriptedHTTPPeer peer(
                 {test_support::Reply("HTTP/1.0 200 OK\r\nContent-Length: 1073741824\r\n\r\n<ReplicationRecordList>" +
                                      std::string(1 << 20, ' '))});
             const std::string serverList = "<ReplicationServerList><ReplicationServer ServerID=\"2\" ServerURL=\"" +
                                            peer.URL() +
                                            "\" LastUpdateServerID=\"2\" Connected=\"Yes\"/></ReplicationServerList>";
             bench.Post(kClientRegister + "?RequestType=TriggerReplicate", serverList);
             EXPECT_GE(peer.WaitForRequests(1, 30s).size(), 1u);
             EXPECT_TRUE(http_test::WaitFor(
                 [&] {
                     return bench.Log().find("The server's answer is longer than 268435456 bytes.") !=
                            std::string::npos;
                 },
                 30s))
                 << bench.Log();
         }},
        {"deep XML as a replication request",
         [&] {
             const http_test::ParsedResponse reply = bench.Post(kClientRegister + "?RequestType=Replicate", DeepXML());
             EXPECT_EQ(reply.status, 200);
             EXPECT_NE(reply.body.find("Error parsing posted replication request data."), std::string::npos)
                 << reply.body.substr(0, 300);
         }},
        {"deep XML as a replication peer's reply",
         [&] {
             test_support::ScriptedHTTPPeer peer({test_support::StatusReply(200, DeepXML())});
             const std::string serverList = "<ReplicationServerList><ReplicationServer ServerID=\"2\" ServerURL=\"" +
                                            peer.URL() +
                                            "\" LastUpdateServerID=\"2\" Connected=\"Yes\"/></ReplicationServerList>";
             bench.Post(kClientRegister + "?RequestType=TriggerReplicate", serverList);
             EXPECT_GE(peer.WaitForRequests(1, 30s).size(), 1u);
         }},
        {"propagation message of a million parts",
         [&] {
             // 150 MB of parts inflate from a few hundred kilobytes; reading
             // stops at the part bound.
             const std::string bomb = PropagationBomb(
                 scratch, kPropagationFields + "Content-Type: multipart/related; boundary=\"b\"\r\n\r\n",
                 "\r\n--b\r\nContent-Transfer-Encoding: base64\r\nContent-Disposition: attachment; "
                 "filename=\"f\"\r\nModification-Time: Sun, 13 Dec 2026 10:00:00 +0000\r\n\r\nQQ==",
                 150u << 20);
             EXPECT_LT(bomb.size(), 1u << 20);
             const std::string refusal = "AbortTransaction\nThe propagation message has more than 100000 parts.";
             EXPECT_NE(bench.PostForText(kPropagation, bomb, refusal).find(refusal), std::string::npos);
         }},
        {"propagation message with a huge signature part",
         [&] {
             const std::string bomb = PropagationBomb(
                 scratch,
                 "Content-Type: multipart/signed; protocol=\"application/pkcs7-signature\"; micalg=sha-256; "
                 "boundary=\"s\"\r\n\r\n--s\r\n" +
                     kPropagationFields +
                     "Content-Type: text/plain\r\n\r\n\r\n--s\r\nContent-Type: application/pkcs7-signature\r\n\r\n",
                 "AAAA", 256u << 20);
             EXPECT_LT(bomb.size(), 1u << 20);
             const std::string reply = bench.PostForText(kPropagation, bomb, "\n\nAbortTransaction\n");
             EXPECT_NE(reply.find("\n\nAbortTransaction\n"), std::string::npos) << reply;
         }},
        {"slow bodies",
         [&] {
             std::vector<std::unique_ptr<http_test::TestClient>> slow;
             for (int i = 0; i < 150; ++i) {
                 slow.push_back(std::make_unique<http_test::TestClient>(bench.Port()));
                 slow.back()->Send("POST " + kPostResults + " HTTP/1.1\r\nContent-Length: 100000\r\n\r\nab");
             }
             for (int second = 0; second < 6; ++second) {
                 for (auto& client : slow) client->Send("x");
                 std::this_thread::sleep_for(1s);
                 EXPECT_LE(bench.Threads(), kThreadBound);
             }
             // Below the minimum rate: every one of them is closed.
             for (auto& client : slow) EXPECT_TRUE(!client->Send("x") || client->ServerClosed());
             EXPECT_TRUE(bench.Refused("127.0.0.1", "a body arriving below the minimum rate"));
         }},
        {"trickling posts",
         [&] {
             // Long bodies past the part a streamed body is launched after,
             // and short ones, a few bytes a second: none takes a writer or
             // a slot, reports are taken all the while, and the trickles are
             // seen off at the minimum rate.
             std::vector<std::unique_ptr<http_test::TestClient>> trickles;
             for (int i = 0; i < 250; ++i) {
                 const bool longBody = i % 2 != 0;
                 trickles.push_back(std::make_unique<http_test::TestClient>(bench.Port()));
                 trickles.back()->Send("POST " + kPostResults +
                                       " HTTP/1.1\r\nContent-Length: " + (longBody ? "500000" : "2000") + "\r\n\r\n" +
                                       std::string(longBody ? 70000 : 2, 't'));
             }
             for (int round = 0; round < 4; ++round) {
                 for (auto& trickle : trickles) trickle->Send("t");
                 EXPECT_EQ(bench.Post(kPostResults, "report " + std::to_string(round), "127.0.0.3")
                               .Header("x-vantrel-zazadivi-status"),
                           "1");
                 ++expectedBufferFiles;
                 EXPECT_EQ(bench.Get("/index.html").body, "hello");
                 std::this_thread::sleep_for(300ms);
             }
             for (auto& trickle : trickles) EXPECT_TRUE(!trickle->Send("t") || trickle->ServerClosed());
         }},
        {"one address asking for every slot",
         [&] {
             // Posts from one address whose bodies stream (longer than the
             // spool takes) and stall: the address holds its two slots, its
             // other posts wait, and a report from elsewhere is taken.
             std::vector<std::unique_ptr<http_test::TestClient>> greedy;
             for (int i = 0; i < 24; ++i) {
                 greedy.push_back(std::make_unique<http_test::TestClient>(bench.Port(), 20s, "127.0.0.5"));
                 greedy.back()->Send("POST " + kPostResults + " HTTP/1.1\r\nContent-Length: 3000000\r\n\r\n" +
                                     std::string(100000, 'g'));
             }
             EXPECT_TRUE(http_test::WaitFor([&] {
                 return bench.Refused("127.0.0.5", "a plug-in slot beyond the address's share; the request waits");
             }));
             EXPECT_EQ(bench.Post(kPostResults, "another report", "127.0.0.3").Header("x-vantrel-zazadivi-status"),
                       "1");
             ++expectedBufferFiles;
             for (auto& client : greedy) client->Reset();
             EXPECT_TRUE(http_test::WaitFor([&] { return PendingFileCount(bench.BufferDirectory()) == 0; }));
         }},
        {"bodies cut short",
         [&] {
             for (int i = 0; i < 50; ++i) {
                 http_test::TestClient client(bench.Port());
                 client.Send("POST " + kPostResults + " HTTP/1.1\r\nContent-Length: 5000\r\n\r\nhalf of it");
                 client.ShutdownWrite();
                 EXPECT_TRUE(client.ServerClosed());
             }
         }},
        {"many headers",
         [&] {
             std::string many = "GET /index.html HTTP/1.1\r\n";
             for (int i = 0; i < 16000; ++i) many += ":\r\n";
             EXPECT_EQ(http_test::Exchange(bench.Port(), many + "\r\n").status, 400);
             std::string named = "GET /index.html HTTP/1.1\r\n";
             for (int i = 0; i < 101; ++i) named += "X-" + std::to_string(i) + ": 1\r\n";
             EXPECT_EQ(http_test::Exchange(bench.Port(), named + "\r\n").status, 400);
             EXPECT_TRUE(bench.Refused("127.0.0.1", "too many header lines"));
             EXPECT_TRUE(bench.Refused("127.0.0.1", "a malformed header line"));
         }},
        {"idle flood",
         [&] {
             std::vector<std::unique_ptr<http_test::TestClient>> idle;
             for (int i = 0; i < 600; ++i) idle.push_back(std::make_unique<http_test::TestClient>(bench.Port()));
             for (int i = 0; i < 10; ++i) EXPECT_EQ(bench.Get("/index.html").body, "hello") << i;
         }},
        {"oversized upload",
         [&] {
             const std::string sha1 = ComputeHash(ConstData("abc"), GetSHA1Digest()).ToHex();
             EXPECT_EQ(bench.Post("/PostFile?sha1=" + sha1 + "&range=0,2,99999999999", "abc").body,
                       "\r\nError: the file is larger than the upload limit.\r\n");
             EXPECT_EQ(bench.Post("/PostFile?sha1=" + sha1 + "&range=0,2,2", "abc").body,
                       "\r\nError: invalid range value (end beyond the total size)\r\n");
         }},
        {"fetch of an upload under way",
         [&] {
             const std::string content = "<script>alert(1)</script>";
             const std::string sha1 = ComputeHash(ConstData(content), GetSHA1Digest()).ToHex();
             const std::string upload = "/PostFile?sha1=" + sha1 + "&wwwname=page.html&range=";
             const std::string half = content.substr(0, 10);
             EXPECT_NE(bench.Post(upload + "0,9," + std::to_string(content.size()), half).body.find("Success"),
                       std::string::npos);
             EXPECT_EQ(bench.Get("/Uploads/_" + sha1).status, 404);
             EXPECT_NE(
                 bench
                     .Post(upload + "10," + std::to_string(content.size() - 1) + "," + std::to_string(content.size()),
                           content.substr(10))
                     .body.find("Success"),
                 std::string::npos);
             const http_test::ParsedResponse published = bench.Get("/Uploads/" + sha1 + "/page.html");
             EXPECT_EQ(published.status, 200);
             EXPECT_EQ(published.body, content);
             EXPECT_EQ(published.Header("content-type"), "application/octet-stream");
             EXPECT_EQ(published.Header("content-disposition"), "attachment");
             EXPECT_EQ(published.Header("x-content-type-options"), "nosniff");
         }},
        {"publications past the buffer's entry limit",
         [&] {
             // Each publication is a folder and its file: with room for 20
             // entries ("." and ".." and the earlier publication's two
             // included), eight fit; the next are refused.
             SetAgentSetting("UploadManager", "BufferDirectoryMaxCount", "20");
             int refused = 0;
             for (int i = 0; i < 30; ++i) {
                 const std::string content = "publication " + std::to_string(i);
                 const std::string reply = Upload(bench.Port(), SHA1Of(content), "p.txt", 0, content, content.size());
                 if (reply == "Error: Overloaded buffer directory. Try again later.\r\n")
                     ++refused;
                 else
                     EXPECT_TRUE(Succeeded(reply)) << reply;
             }
             EXPECT_GE(refused, 20);
             std::size_t published = 0;
             for (const auto& entry : std::filesystem::recursive_directory_iterator(bench.PublishedUploads()))
                 if (entry.is_regular_file()) ++published;
             EXPECT_LE(published, 11u);  // the earlier one, eight, and room for a notification still on its way
             SetAgentSetting("UploadManager", "BufferDirectoryMaxCount", "10000");
         }},
        {"publications past the buffer's size limit",
         [&] {
             // 25 publications of 1 MiB against the 20 MiB limit. The small
             // publications of the case before may still be on their way into
             // the folder's count, so the bound holds for what this case adds.
             const std::uint64_t before = FolderBytes(bench.PublishedUploads());
             int refused = 0;
             for (int i = 0; i < 25; ++i) {
                 std::string content(1 << 20, 'u');
                 content.replace(0, 8, std::to_string(10000000 + i));
                 const std::string reply = Upload(bench.Port(), SHA1Of(content), "big.bin", 0, content, content.size());
                 if (reply == "Error: Overloaded buffer directory. Try again later.\r\n")
                     ++refused;
                 else
                     EXPECT_TRUE(Succeeded(reply)) << reply;
             }
             EXPECT_GE(refused, 5);
             EXPECT_LE(FolderBytes(bench.PublishedUploads()) - before, 20u << 20);
         }},
        {"a partial upload past the buffer's size limit",
         [&] {
             // One upload holds 4 MiB of the 20 MiB; a second of 20 MiB in
             // ranges of 4 MiB stops where the folder is full, and stays
             // there to be resumed.
             const std::string piece(4 << 20, 'q');
             EXPECT_TRUE(Succeeded(Upload(bench.Port(), SHA1Of("first"), "", 0, piece, 8 << 20)));
             const std::string second = SHA1Of("second");
             for (std::uint64_t start = 0; start < (16u << 20); start += piece.size())
                 EXPECT_TRUE(Succeeded(Upload(bench.Port(), second, "", start, piece, 20 << 20))) << start;
             EXPECT_EQ(Upload(bench.Port(), second, "", 16 << 20, piece, 20 << 20),
                       "Error: Overloaded buffer directory. Try again later.\r\n");
             EXPECT_EQ(std::filesystem::file_size(bench.UploadBuffer() + "/_" + second), 16u << 20);
             EXPECT_LE(FolderBytes(bench.UploadBuffer()), 20u << 20);
             // A file that could never fit is refused before a byte of it.
             EXPECT_EQ(Upload(bench.Port(), SHA1Of("huge"), "", 0, "abc", 4294967295ull),
                       "\r\nError: the file is larger than the buffer directory's size limit.\r\n");
             EXPECT_FALSE(std::filesystem::exists(bench.UploadBuffer() + "/_" + SHA1Of("huge")));
         }},
        {"downloads of any number",
         [&] {
             for (int id = 1; id <= 120; ++id)
                 EXPECT_EQ(bench.Get("/vnmirror/downloads/" + std::to_string(id) + "/0").status, 404);
             EXPECT_EQ(bench.Get("/vnmirror/downloads/x7/0").status, 404);
             // None of these actions is known here: the gather service is
             // asked for nothing, and no action folder appears.
             std::error_code ignored;
             for (const auto& entry : std::filesystem::directory_iterator(bench.Inbox(), ignored))
                 EXPECT_NE(entry.path().filename().string().rfind("dr_", 0), 0u) << entry.path();
             for (int id = 1; id <= 120; ++id)
                 EXPECT_FALSE(std::filesystem::exists(bench.Downloads() + "/" + std::to_string(id))) << id;
             // An action whose folder is there is asked for (the download
             // mirror may have taken the request already and failed it:
             // this server has no peers).
             std::filesystem::create_directories(bench.Downloads() + "/777");
             EXPECT_EQ(bench.Get("/vnmirror/downloads/777/0").status, 404);
             EXPECT_TRUE(http_test::WaitFor(
                 [&] {
                     return std::filesystem::exists(bench.Inbox() + "/dr_777") ||
                            std::filesystem::exists(bench.Downloads() + "/777/failed");
                 },
                 30s));
             EXPECT_LE(FileCount(bench.Inbox()), 40u);
         }},
        {"control commands from a stranger",
         [&] {
             using clientregister_test::Address;
             using clientregister_test::GetFrom;
             const std::uint32_t stranger = Address(127, 0, 0, 2);
             for (const std::string command : {"-update?http://site.example/a", "-triggersiteloader?trigger",
                                               "-triggersiteloader?check", "-triggersiteloader?forwardtrigger"}) {
                 const clientregister_test::RawResponse reply =
                     GetFrom(stranger, bench.Port(), "/VNTGatherMirrorNew/" + command);
                 const std::string word = command.substr(0, command.find('?'));
                 EXPECT_NE(reply.head.find("x-vnt-gather-mirror-status: 6,0"), std::string::npos) << command;
                 EXPECT_NE(reply.body.find("This server does not take " + word + " requests from 127.0.0.2."),
                           std::string::npos)
                     << reply.body;
             }
             // This machine still may.
             const clientregister_test::RawResponse own =
                 GetFrom(Address(127, 0, 0, 1), bench.Port(), "/VNTGatherMirrorNew/-triggersiteloader?check");
             EXPECT_NE(own.head.find("x-vnt-gather-mirror-status: 1,0"), std::string::npos) << own.head;
         }},
        {"registration list",
         [&] {
             const http_test::ParsedResponse reply = bench.Get(
                 "/cgi-bin/vivazododuvo/ClientRegister.exe?RequestType=RegisterMe&ClientVersion=9.5&SequenceNumber=1");
             EXPECT_EQ(reply.body.rfind("Success\r\n", 0), 0u) << reply.body;
             ASSERT_TRUE(http_test::WaitFor([&] { return std::filesystem::exists(bench.RegistrationList()); }, 30s));
             struct stat status {};
             ASSERT_EQ(::stat(bench.RegistrationList().c_str(), &status), 0);
             EXPECT_EQ(status.st_mode & 0777, 0600u);
         }},
        {"take-overs of a computer id",
         [&] {
             using clientregister_test::Address;
             using clientregister_test::GetFrom;
             const std::string path = "/cgi-bin/vivazododuvo/ClientRegister.exe?RequestType=";
             const clientregister_test::RawResponse first =
                 GetFrom(Address(127, 0, 0, 3), bench.Port(), path + "RegisterMe&ClientVersion=9.5&SequenceNumber=4");
             ASSERT_TRUE(first.complete);
             const std::string id = std::to_string(clientregister_test::RegisteredID(first));
             // Without ClientVersion the id is another host's for the asking.
             EXPECT_EQ(GetFrom(Address(127, 0, 0, 2), bench.Port(), path + "RegisterMe&Body=" + id)
                           .body.rfind("Success\r\n", 0),
                       0u);
             // Invalidated from a third address.
             EXPECT_EQ(GetFrom(Address(127, 0, 0, 4), bench.Port(),
                               path + "InvalidateAndReRegisterMe&ClientVersion=9.5&SequenceNumber=9&Body=" + id)
                           .body.rfind("Success\r\n", 0),
                       0u);
             for (const std::string& line :
                  {"computer id " + id + " registered from 127.0.0.3 was taken over by 127.0.0.2.",
                   "computer id " + id + " registered from 127.0.0.2 was invalidated by 127.0.0.4."}) {
                 EXPECT_TRUE(http_test::WaitFor([&] { return bench.Log().find(line) != std::string::npos; }, 30s))
                     << line;
             }
             EXPECT_NE(bench.Get("/VNTGatherMirrorNew/-report").body.find("<P><b>Registration take-overs:</b> 2\r\n"),
                       std::string::npos);
         }},
        {"a flood of take-overs from two addresses",
         [&] {
             // Each counted for the report, their lines bounded as refused
             // requests' are: the case above had this interval's line of
             // each kind. Before, each wrote a line (2,000 from two
             // addresses wrote 519 KB in 1.8 s).
             using clientregister_test::Address;
             using clientregister_test::GetFrom;
             const std::string path = "/cgi-bin/vivazododuvo/ClientRegister.exe?RequestType=";
             const clientregister_test::RawResponse first =
                 GetFrom(Address(127, 0, 0, 5), bench.Port(), path + "RegisterMe&ClientVersion=9.5&SequenceNumber=4");
             ASSERT_TRUE(first.complete);
             const std::string id = std::to_string(clientregister_test::RegisteredID(first));
             const std::size_t logged = bench.Log().size();
             constexpr int kTakeovers = 400;
             for (int takeover = 0; takeover < kTakeovers; ++takeover) {
                 const std::uint32_t from = Address(127, 0, 0, takeover % 2 == 0 ? 6 : 5);
                 ASSERT_EQ(GetFrom(from, bench.Port(), path + "RegisterMe&Body=" + id).body.rfind("Success\r\n", 0), 0u)
                     << takeover;
             }
             EXPECT_NE(bench.Get("/VNTGatherMirrorNew/-report")
                           .body.find("<P><b>Registration take-overs:</b> " + std::to_string(2 + kTakeovers) + "\r\n"),
                       std::string::npos);
             const std::string log = bench.Log();
             EXPECT_LT(log.size() - logged, 1000u) << log.substr(logged, 2000);
         }},
    };
    for (const Attack& attack : attacks) {
        SCOPED_TRACE(attack.name);
        attack.run();
        EXPECT_LE(bench.PeakMemoryKiB(), kMemoryBoundKiB);
        EXPECT_LE(bench.Threads(), kThreadBound);
        EXPECT_EQ(bench.Get("/index.html").body, "hello");
    }
    agent.Stop();
    ::testing::Test::RecordProperty("PeakMemoryKiB", std::to_string(bench.PeakMemoryKiB()));
    ::testing::Test::RecordProperty("OrdinaryReportsTaken", std::to_string(agent.taken));
    EXPECT_GT(agent.taken, 0);
    EXPECT_EQ(agent.refused, 0);
    EXPECT_EQ(FileCount(bench.BufferDirectory()), expectedBufferFiles + static_cast<std::size_t>(agent.taken));
}

// Posts whose clients close before the whole body is there, with the read
// time-out at its default of five minutes: whether the close comes in the
// same read as the head or after a writer has started to store the body, the
// connection ends at once, the "_" file goes and the writer is free for the
// next post. Nothing waits for the time-out.
TEST(VNTRootServerHostileRequests, PostsCutShortAreNoticedAtOnce) {
    HostileBench bench("300", {{"MaxPlugInThreadsPerAddress", "64"}});
    ASSERT_TRUE(bench.IsRunning()) << bench.Log();
    const std::string buffer = bench.BufferDirectory();
    const auto head = [](std::size_t length) {
        return "POST " + kPostResults + " HTTP/1.1\r\nContent-Length: " + std::to_string(length) + "\r\n\r\n";
    };
    constexpr auto kNoticed = 5s;  // far below the read time-out

    // The head and half of the body in one write, then the close: below and
    // above the part of a body the server waits for before it starts a
    // writer.
    for (const std::size_t half : {std::size_t{10}, std::size_t{50000}, std::size_t{80000}}) {
        for (int i = 0; i < 50; ++i) {
            http_test::TestClient client(bench.Port(), kNoticed);
            client.Send(head(2 * half) + std::string(half, 'h'));
            client.ShutdownWrite();
            EXPECT_TRUE(client.ServerClosed()) << half;
        }
    }
    EXPECT_TRUE(http_test::WaitFor([&] { return PendingFileCount(buffer) == 0; }, kNoticed));

    // Bodies whose writers have started (their "_" files exist: the bodies
    // are longer than the spool takes, so they stream), more of them than
    // there are writers; then half of the clients half-close and the other
    // half vanish with a reset.
    std::vector<std::unique_ptr<http_test::TestClient>> started;
    for (int i = 0; i < 40; ++i) {
        started.push_back(std::make_unique<http_test::TestClient>(bench.Port(), kNoticed));
        started.back()->Send(head(2 << 20) + std::string(200000, 's'));
    }
    ASSERT_TRUE(http_test::WaitFor([&] { return PendingFileCount(buffer) > 0; }, kNoticed));
    for (std::size_t i = 0; i < started.size(); ++i) {
        if (i % 2 == 0)
            started[i]->ShutdownWrite();
        else
            started[i]->Reset();
    }
    for (std::size_t i = 0; i < started.size(); i += 2) EXPECT_TRUE(started[i]->ServerClosed()) << i;
    EXPECT_TRUE(http_test::WaitFor([&] { return PendingFileCount(buffer) == 0; }, kNoticed));
    EXPECT_EQ(FileCount(buffer), 0u);

    // Every writer is free again: posts as many as the cut ones are taken
    // at once.
    std::vector<std::thread> posters;
    std::atomic<int> taken{0};
    for (int i = 0; i < 40; ++i) {
        posters.emplace_back([&] {
            http_test::TestClient client(bench.Port(), kNoticed);
            client.Send(head(15) + "ordinary report");
            if (client.ReceiveResponse().Header("x-vantrel-zazadivi-status") == "1") ++taken;
        });
    }
    for (std::thread& poster : posters) poster.join();
    EXPECT_EQ(taken, 40);
    EXPECT_EQ(FileCount(buffer), 40u);
    EXPECT_LE(bench.Threads(), kThreadBound);
}

}  // namespace
