// The server as real clients see it: resumed downloads and byte ranges with
// curl, HTTPS with curl and openssl s_client against certificates made with
// the openssl command line.

#include <gtest/gtest.h>
#include <stdio.h>
#include <sys/wait.h>

#include <cstdio>
#include <functional>
#include <string>
#include <thread>

#include "Sharewell/HTTP/Server/HTTPServerErrors.h"
#include "Sharewell/HTTP/Server/ServerTestClasses.h"
#include "Sharewell/HTTP/Server/TLSTransport.h"
#include "Sharewell/TestSupport/RecordingStatusUpdater.h"
#include "Sharewell/TestSupport/TemporaryFolder.h"

namespace {

using namespace http_test;
using namespace test_support;

EchoPlugIn echoPlugIn;

struct ShellResult {
    int exitCode = -1;
    std::string output;  // standard output and standard error
};

ShellResult RunShell(const std::string& command) {
    ShellResult result;
    FILE* pipe = ::popen(("(" + command + ") 2>&1").c_str(), "r");
    if (!pipe) return result;
    char buffer[4096];
    std::size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) result.output.append(buffer, got);
    const int status = ::pclose(pipe);
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

bool HaveTool(const char* name) { return RunShell(std::string("command -v ") + name).exitCode == 0; }

std::string Pattern(std::size_t size) {
    std::string data(size, '\0');
    for (std::size_t i = 0; i < size; ++i) data[i] = static_cast<char>((i * 31 + i / 997) % 256);
    return data;
}

class SharewellHTTPServerClientToolsTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!HaveTool("curl") || !HaveTool("openssl"))
            GTEST_SKIP() << "curl and openssl are needed (Debian packages curl and openssl)";
        folder_.Write("www/index.html", "<html>hello</html>");
        folder_.Write("www/big.bin", big_);
    }

    // A self-signed certificate and its key in one PEM file.
    std::string MakeCertificate(const std::string& name, int bits) {
        const std::string key = folder_.Path(name + ".key");
        const std::string certificate = folder_.Path(name + ".crt");
        const ShellResult made =
            RunShell("openssl req -x509 -newkey rsa:" + std::to_string(bits) +
                     " -nodes -subj /CN=localhost -days 2 -keyout '" + key + "' -out '" + certificate + "'");
        EXPECT_EQ(made.exitCode, 0) << made.output;
        folder_.Write(name + ".pem", ReadWholeFile(key) + ReadWholeFile(certificate));
        return folder_.Path(name + ".pem");
    }

    // eventLoops: the loops to serve on. beforeLoop runs before each further
    // loop is made; adjust may change the protocol's settings.
    void StartServer(bool https, const std::string& certificate = {}, int securityLevel = -1,
                     std::uint32_t eventLoops = 1, const std::function<void()>& beforeLoop = nullptr,
                     const std::function<void(HTTPProtocol&)>& adjust = nullptr) {
        server_ = std::make_unique<TestServer>(status_);
        if (beforeLoop) {
            server_->makeLoopProtocol = [this, beforeLoop]() -> std::unique_ptr<HTTPProtocol> {
                beforeLoop();
                return std::make_unique<TestProtocol>(status_);
            };
        }
        HTTPProtocol& protocol = server_->Protocol();
        protocol.GetSettings().eventLoops = eventLoops;
        protocol.SetPort(0);
        protocol.SetHostName("127.0.0.1");
        protocol.GetSettings().serverRootPath = folder_.Path("www");
        protocol.GetSettings().useSSL = https;
        protocol.GetSettings().sslCertificateFilePath = certificate;
        protocol.GetSettings().sslSecurityLevel = securityLevel;
        if (adjust) adjust(protocol);
        server_->Initialize();
        base_ = std::string(https ? "https" : "http") + "://127.0.0.1:" + std::to_string(protocol.GetPort());
        thread_ = std::make_unique<ServerThread>(*server_, status_);
    }

    void TearDown() override { thread_.reset(); }

    // curl's standard output for the arguments.
    std::string Curl(const std::string& arguments) {
        const std::string out = folder_.Path("curl.out");
        const ShellResult run = RunShell("curl -s -k -o '" + out + "' " + arguments);
        EXPECT_EQ(run.exitCode, 0) << arguments << "\n" << run.output;
        return ReadWholeFile(out);
    }
    std::string HTTPCode(const std::string& arguments) {
        return RunShell("curl -s -k -o /dev/null -w '%{http_code}' " + arguments).output;
    }

    const std::string big_ = Pattern(3 * 1024 * 1024 + 5);
    RecordingStatusUpdater status_;
    TemporaryFolder folder_;
    std::unique_ptr<TestServer> server_;
    std::unique_ptr<ServerThread> thread_;
    std::string base_;
};

TEST_F(SharewellHTTPServerClientToolsTest, RangesAndResumedDownloads) {
    StartServer(false);
    const std::string url = base_ + "/big.bin";
    EXPECT_EQ(Curl(url), big_);
    EXPECT_EQ(Curl("-r 100- " + url), big_.substr(100));
    EXPECT_EQ(Curl("-r 10-19 " + url), big_.substr(10, 10));
    EXPECT_EQ(Curl("-r -30 " + url), big_.substr(big_.size() - 30));
    EXPECT_EQ(HTTPCode("-r 100- " + url), "206");
    EXPECT_EQ(HTTPCode("-r 99999999- " + url), "416");
    EXPECT_EQ(HTTPCode("-r 5-1 " + url), "200");  // a malformed range is ignored

    // A download broken off after 1 MB resumes where it stopped.
    folder_.Write("partial.bin", big_.substr(0, 1024 * 1024));
    const ShellResult resumed = RunShell("curl -s -C - -o '" + folder_.Path("partial.bin") + "' " + url);
    EXPECT_EQ(resumed.exitCode, 0) << resumed.output;
    EXPECT_EQ(ReadWholeFile(folder_.Path("partial.bin")), big_);

    const ShellResult headers = RunShell("curl -s -D - -o /dev/null -r 1000-1999 " + url);
    EXPECT_NE(headers.output.find("Content-Range: bytes 1000-1999/" + std::to_string(big_.size())), std::string::npos)
        << headers.output;
    EXPECT_NE(headers.output.find("Content-Length: 1000"), std::string::npos);
    EXPECT_NE(headers.output.find("Accept-Ranges: bytes"), std::string::npos);
}

TEST_F(SharewellHTTPServerClientToolsTest, HTTPSWithCurlAndOpenSSL) {
    StartServer(true, MakeCertificate("server", 2048));
    EXPECT_EQ(Curl(base_ + "/index.html"), "<html>hello</html>");
    EXPECT_EQ(Curl(base_ + "/big.bin"), big_);
    EXPECT_EQ(Curl("-r 100- " + base_ + "/big.bin"), big_.substr(100));
    // Two requests over one kept connection.
    const std::string both = folder_.Path("both.out");
    const ShellResult twice =
        RunShell("curl -s -k -v " + base_ + "/index.html " + base_ + "/index.html > '" + both + "'");
    EXPECT_EQ(ReadWholeFile(both), "<html>hello</html><html>hello</html>");
    EXPECT_NE(twice.output.find("Re-using existing connection"), std::string::npos) << twice.output;
    // A plug-in with a body.
    folder_.Write("upload.bin", big_);
    unsigned long long sum = 0;
    for (const char c : big_) sum += static_cast<unsigned char>(c);
    EXPECT_EQ(Curl("--data-binary @'" + folder_.Path("upload.bin") + "' '" + base_ + "/cgi-bin/test/echo.exe?size'"),
              "POST /cgi-bin/test/echo.exe?size 2130706433\nsize=" + std::to_string(big_.size()) +
                  " sum=" + std::to_string(sum));

    const std::string port = base_.substr(base_.rfind(':') + 1);
    const ShellResult client = RunShell(
        "printf 'GET /index.html HTTP/1.0\\r\\n\\r\\n' | openssl s_client -quiet "
        "-connect 127.0.0.1:" +
        port);
    EXPECT_NE(client.output.find("HTTP/1.1 200 OK"), std::string::npos) << client.output;
    EXPECT_NE(client.output.find("<html>hello</html>"), std::string::npos) << client.output;

    // A plain-HTTP client gets no answer from the TLS port, and the server goes on.
    TestClient plain(server_->Protocol().GetPort());
    plain.Send("GET /index.html HTTP/1.1\r\n\r\n");
    EXPECT_TRUE(plain.ServerClosed());
    EXPECT_EQ(Curl(base_ + "/index.html"), "<html>hello</html>");
}

// A TLS handshake has a head's deadline from the connect: one that stalls is closed at
// the head's deadline, and at the connection limit it makes room for a
// client whose handshake goes through.
TEST_F(SharewellHTTPServerClientToolsTest, StalledTLSHandshakesMakeRoomAndEndAtTheHeadDeadline) {
    StartServer(true, MakeCertificate("server", 2048), -1, 1, nullptr, [](HTTPProtocol& protocol) {
        protocol.SetMaxConnections(2);
        protocol.GetSettings().requestHeadTimeOut = 3 * 1000 * 1000;
    });
    // A handshake record's header and the first byte of a ClientHello, then nothing.
    const std::string begun("\x16\x03\x01\x02\x00\x01", 6);
    TestClient first(server_->Protocol().GetPort());
    TestClient second(server_->Protocol().GetPort());
    first.Send(begun);
    second.Send(begun);
    ASSERT_TRUE(WaitFor([&] { return server_->Protocol().GetOpenConnectionCount() == 2; }));
    std::this_thread::sleep_for(HTTPConnection::kLeastAgeToMakeRoom + std::chrono::milliseconds(200));
    EXPECT_EQ(Curl(base_ + "/index.html"), "<html>hello</html>");
    EXPECT_TRUE(WaitFor([&] { return first.ServerClosedNow() || second.ServerClosedNow(); }));
    EXPECT_TRUE(first.ServerClosed());
    EXPECT_TRUE(second.ServerClosed());
}

// The event loops share the one TLS context the first loop loaded: the
// further loops read no certificate file (here it is gone before they are
// made), and every loop serves HTTPS with it.
TEST_F(SharewellHTTPServerClientToolsTest, EventLoopsShareOneTLSContext) {
    const std::string certificate = MakeCertificate("server", 2048);
    StartServer(true, certificate, -1, 4, [&] { std::remove(certificate.c_str()); });
    EXPECT_EQ(server_->GetEventLoopCount(), 4u);
    for (const std::string& line : status_.Lines())
        EXPECT_EQ(line.find("could not be set up"), std::string::npos) << line;
    // Clients at once, so that the loops waiting on the listener take them.
    std::string urls;
    for (int i = 0; i < 16; ++i) urls += " " + base_ + "/index.html";
    const std::string out = folder_.Path("many.out");
    const ShellResult many = RunShell("curl -s -k -Z --parallel-max 16" + urls + " > '" + out + "'");
    EXPECT_EQ(many.exitCode, 0) << many.output;
    std::string expected;
    for (int i = 0; i < 16; ++i) expected += "<html>hello</html>";
    EXPECT_EQ(ReadWholeFile(out), expected);
}

// Older deployments' certificates have keys that the library's default
// security level refuses; level 0 takes them.
TEST_F(SharewellHTTPServerClientToolsTest, SecurityLevelForOldCertificates) {
    const std::string weak = MakeCertificate("weak", 768);
    try {
        TLSContext refused(weak, TLSContext::kLibraryDefaultSecurityLevel);
        ADD_FAILURE() << "a 768-bit key was accepted at the default level";
    } catch (const TLSSetupError& error) {
        EXPECT_NE(std::string(error.what()).find("ee key too small"), std::string::npos) << error.what();
    }
    try {
        TLSContext missing(folder_.Path("none.pem"), 0);
        ADD_FAILURE() << "a missing certificate file was accepted";
    } catch (const TLSSetupError& error) {
        EXPECT_NE(std::string(error.what()).find("none.pem"), std::string::npos) << error.what();
    }

    StartServer(true, weak, 0);
    const std::string port = base_.substr(base_.rfind(':') + 1);
    const ShellResult client = RunShell(
        "printf 'GET /index.html HTTP/1.0\\r\\n\\r\\n' | openssl s_client -quiet "
        "-cipher 'DEFAULT@SECLEVEL=0' -connect 127.0.0.1:" +
        port);
    EXPECT_NE(client.output.find("<html>hello</html>"), std::string::npos) << client.output;
}

}  // namespace
