/*
 * Tests the PDF conversion from end to end, the network limits of the maker's browser, and the
 * maker's one-time tokens. The fixture sets up fresh settings and a temporary folder with a small
 * source report, and points PDFExe at the real maker. Some tests keep that maker and let a
 * scripted peer play the server; others replace it with a shell script, to see its arguments and
 * input or to force a failure. The browser rules are tested on BrowserNetwork alone, without a
 * fixture, and token expiry with a clock the test moves by hand.
 */
#include "WebReports/PDFMaker/PDFConversion.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

#include "Sharewell/Settings/Configuration.h"
#include "Sharewell/TestSupport/BuildPath.h"
#include "Sharewell/TestSupport/ProgramRun.h"
#include "Sharewell/TestSupport/ScriptedHTTPPeer.h"
#include "Sharewell/TestSupport/SettingsTestSupport.h"
#include "Sharewell/TestSupport/TemporaryFolder.h"
#include "WebReports/Base/BackgroundProcesses/BackgroundProcess.h"
#include "WebReports/Base/Configuration/ConfigurationTestSupport.h"
#include "WebReports/Base/Configuration/WebReportsConfiguration.h"
#include "WebReports/Base/Request/URLParameters.h"
#include "WebReports/Base/Text/DateTimeTexts.h"
#include "WebReports/PDFMaker/PDFMakerTokens.h"
#include "WebReports/PDFMaker/PDFMakerTokensInternal.h"
#include "WebReports/PDFMaker/Program/BrowserNetwork.h"
#include "WebReports/PDFMaker/Program/DevToolsPipe.h"

namespace {

// A file that does not exist reads as empty text, which the wait loop in ConversionsRunOneAtATime
// relies on.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The parameters of the query text of an address.
URLParameters QueryOf(const std::string& address) {
    URLParameters parameters;
    const std::size_t mark = address.find('?');
    // An address without "?" gives empty parameters, so the expectations on single values fail
    // rather than the parsing.
    if (mark != std::string::npos) parameters.ParseQueryString(address.substr(mark + 1));
    return parameters;
}

// The requests the peer got, without the connections that sent nothing: the
// browser may open a spare connection and close it unused.
std::vector<std::string> SentRequests(const test_support::ScriptedHTTPPeer& peer) {
    std::vector<std::string> sent;
    for (const std::string& request : peer.Requests())
        if (!request.empty()) sent.push_back(request);
    return sent;
}

// Members are built in the order of their declaration, before SetUp runs: source_ needs folder_,
// and folder_ needs temporary_, so their order must stay.
class PDFConversionTest : public ::testing::Test {
protected:
    void SetUp() override {
        CreateWebReportsSettingsKeys("127.0.0.1");
        WebReportsConfiguration& configuration = WebReportsConfiguration::Instance();
        // The configuration is one shared instance, so it has to read the new settings before the
        // values below are set on it.
        configuration.Reload();
        configuration.SetReportsValue("ArchivePath", folder_ + "/archive");
        configuration.SetReportsValue("PDFEnable", "1");
        // With this off, Create asks for no account and leaves the PDF file's owner alone, so the
        // tests need no special rights.
        configuration.SetReportsValue("PDFUseUnprivileged", "0");
        configuration.SetReportsValue("PDFExe", VNT_MAKE_PDF_PATH);
        // The temporary stream is closed at the end of the statement, so the file is complete
        // before a test uses it.
        std::ofstream(source_) << "<html><body><h1>Patch summary</h1></body></html>";
    }
    // A maker made of a shell script: it writes its arguments and "PDF" into
    // the files the test reads, and exits with the code given.
    void UseFakeMaker(const std::string& body) {
        const std::string path = folder_ + "/fake-maker";
        std::ofstream(path) << "#!/bin/sh\n" << body << "\n";
        // The maker is started as a program, so the script needs the right to execute.
        chmod(path.c_str(), 0755);
        WebReportsConfiguration::Instance().SetReportsValue("PDFExe", path);
    }
    std::vector<std::string> WorkFolderEntries() const {
        std::vector<std::string> names;
        // The iterator throws when the folder is missing, so this may be called only after a
        // conversion has created it.
        for (const auto& entry : std::filesystem::directory_iterator(folder_ + "/archive/__pdf"))
            names.push_back(entry.path().filename().string());
        return names;
    }

    TemporaryInstallationRoot root_;
    test_support::TemporaryFolder temporary_{"vnt-pdf"};
    const std::string folder_ = temporary_.Path();
    const std::string source_ = folder_ + "/report.html";
};

}  // namespace

TEST_F(PDFConversionTest, TheMakerPrintsThePageItFetchesFromTheServer) {
    // The server's own address: a scripted peer stands in for the page.
    test_support::ScriptedHTTPPeer server({test_support::StatusReply(
        200, "<html><body><h1>Quarterly patch summary</h1><p>Computers: 12</p></body></html>")});
    // No test has set the server's own port at this point, so the maker's address comes from the
    // settings, and the peer's port must be written there and reloaded before Create.
    ASSERT_TRUE(WriteConfigurationString(2, "WebReports", "HTTPServer", "PortNumber",
                                         ConstData(std::to_string(server.Port()))));
    WebReportsConfiguration::Instance().Reload();
    const std::string target = folder_ + "/report.pdf";
    WebReports::Create(FileLocation(source_), FileLocation(target), "Header of Ann's \"report\"", "Footer text");
    // rfind with position 0 looks at the start of the text only, so this checks that the file
    // begins with "%PDF-".
    ASSERT_EQ(ReadFile(target).rfind("%PDF-", 0), 0u);
    // Reads the text back out of the PDF, with "-" sending it to standard output; this shows that
    // the page was really rendered and not merely that a file was written.
    const test_support::ProgramRun text = test_support::RunProgram({"/usr/bin/pdftotext", target, "-"});
    ASSERT_EQ(text.status, 0) << text.err;
    EXPECT_NE(text.out.find("Quarterly patch summary"), std::string::npos) << text.out;
    EXPECT_NE(text.out.find("Computers: 12"), std::string::npos) << text.out;
    EXPECT_NE(text.out.find("Header of Ann's ~report~"), std::string::npos) << text.out;  // quotes become "~"
    EXPECT_NE(text.out.find("Footer text"), std::string::npos) << text.out;
    // The request named the copy in the work folder and carried a token of its own.
    ASSERT_FALSE(SentRequests(server).empty());
    const std::string request = SentRequests(server).front();
    const std::string line = request.substr(0, request.find('\r'));
    // Cuts the address out of the request line, between its first and last space. In "GET /a
    // HTTP/1.1" these are at 3 and 6, so 2 characters are taken from position 4: "/a".
    const URLParameters query = QueryOf(line.substr(line.find(' ') + 1, line.rfind(' ') - line.find(' ') - 1));
    EXPECT_EQ(query.GetValueOrEmpty("page"), "ArchiveFile");
    EXPECT_EQ(query.GetValueOrEmpty("ToPDF"), "1");
    EXPECT_EQ(query.GetValueOrEmpty("ArchiveSubDir"), "__pdf");
    EXPECT_EQ(query.GetValueOrEmpty(kPDFMakerTokenParameter).size(), 64u);
    // The token is gone once the conversion is over, and so are the files.
    EXPECT_FALSE(ConsumePDFMakerToken(query.GetValueOrEmpty(kPDFMakerTokenParameter), "__pdf",
                                      query.GetValueOrEmpty("ArchiveFile")));
    // Empty means that both the copy of the page and the maker's output are gone, not only the
    // token.
    EXPECT_TRUE(WorkFolderEntries().empty());
}

// A page names another host (here another loopback port) and dynamic pages
// of its own server in the ways a page can: the maker's browser asks for
// nothing but the page and the server's static files, and still prints the
// page.
TEST_F(PDFConversionTest, TheMakerLoadsOnlyThePageAndTheServersStaticFiles) {
    // Made before the server, because its port has to be written into the page the server will
    // send.
    test_support::ScriptedHTTPPeer elsewhere({test_support::StatusReply(200, "")});
    const std::string other = "127.0.0.1:" + std::to_string(elsewhere.Port());
    // Two replies in order: the page first, then the style sheet it links to from its own server.
    test_support::ScriptedHTTPPeer server(
        {test_support::StatusReply(
             200,
             "<html><head><link rel=\"stylesheet\" href=\"/css/vntreports/ENU/reports.css\">"
             "<link rel=\"stylesheet\" href=\"http://" +
                 other +
                 "/style.css\"></head><body><h1>Only this page</h1>"
                 "<img src=\"http://" +
                 other + "/gather/-update\"><img src=\"/webreports?page=DeleteUser\"><iframe src=\"http://" + other +
                 "/frame\"></iframe><script>try { new WebSocket('ws://" + other +
                 "/socket'); } catch (e) {}\nfetch('/webreports?page=Main');\nfetch('/css/..%2fwebreports');\n"
                 "navigator.sendBeacon('http://" +
                 other + "/beacon', 'x');</script></body></html>"),
         test_support::StatusReply(200, "h1 { color: black; }")});
    ASSERT_TRUE(WriteConfigurationString(2, "WebReports", "HTTPServer", "PortNumber",
                                         ConstData(std::to_string(server.Port()))));
    WebReportsConfiguration::Instance().Reload();
    const std::string target = folder_ + "/confined.pdf";
    WebReports::Create(FileLocation(source_), FileLocation(target), "", "");
    const test_support::ProgramRun text = test_support::RunProgram({"/usr/bin/pdftotext", target, "-"});
    ASSERT_EQ(text.status, 0) << text.err;
    EXPECT_NE(text.out.find("Only this page"), std::string::npos) << text.out;
    // Counts connections, not requests, so even a connection that is opened and closed without
    // sending anything fails the test.
    EXPECT_EQ(elsewhere.ConnectionCount(), 0) << elsewhere.Request(0);
    const std::vector<std::string> requests = SentRequests(server);
    ASSERT_FALSE(requests.empty());
    EXPECT_EQ(requests.front().rfind("GET /webreports?", 0), 0u) << requests.front();
    // Starts at 1, since the first request is the page itself, checked above. The later ones may
    // be the linked style sheet or the icon that browsers ask for unbidden; anything else from the
    // page, such as page=DeleteUser, fails here.
    for (std::size_t i = 1; i < requests.size(); ++i) {
        const std::string line = requests[i].substr(0, requests[i].find('\r'));
        EXPECT_TRUE(line == "GET /css/vntreports/ENU/reports.css HTTP/1.1" || line == "GET /favicon.ico HTTP/1.1")
            << line;
    }
}

// What the maker's browser may fetch, as the browser names its requests.
TEST(BrowserNetworkTest, OnlyThePageAndTheStaticFilesOfItsOrigin) {
    // Given with capitals and an explicit port 80, while the cases below use lower case and mostly
    // no port: both spellings have to count as the same origin.
    const BrowserNetwork network("http://Reports.Example.NET:80/webreports?page=ArchiveFile&ToPDF=1&PDFToken=ab");
    // Most refused rows differ from an allowed one in a single point: the method, a missing token,
    // the scheme, the port, the host or a user name. The page is allowed with its full query only.
    // Static files are allowed by folder, but not the bare folder, a doubled slash, or a path that
    // climbs out with "..", whether written plainly, as %2e%2e or with a backslash.
    const struct {
        const char* method;
        const char* address;
        bool allowed;
    } cases[] = {
        {"GET", "http://reports.example.net/webreports?page=ArchiveFile&ToPDF=1&PDFToken=ab", true},
        {"GET", "http://reports.example.net:80/webreports?page=ArchiveFile&ToPDF=1&PDFToken=ab", true},
        {"POST", "http://reports.example.net/webreports?page=ArchiveFile&ToPDF=1&PDFToken=ab", false},
        {"GET", "http://reports.example.net/webreports?page=ArchiveFile&ToPDF=1", false},
        {"GET", "http://reports.example.net/webreports?page=DeleteUser", false},
        {"GET", "http://reports.example.net/webreports", false},
        {"GET", "http://reports.example.net/", false},
        {"GET", "http://reports.example.net/cgi-bin/vntreports/VNTReports.exe", false},
        {"GET", "http://reports.example.net/css/vntreports/ENU/reports.css", true},
        {"GET", "http://reports.example.net/images/vntreports/ENU/logo.gif", true},
        {"GET", "http://reports.example.net/JavaScript/headerjscript.js", true},
        {"GET", "http://reports.example.net/charts/chart.umd.min.js", true},
        {"GET", "http://reports.example.net/favicon.ico", true},
        {"GET", "http://reports.example.net/css/", false},
        {"GET", "http://reports.example.net/css/..%2fwebreports", false},
        {"GET", "http://reports.example.net/css/%2e%2e/webreports", false},
        {"GET", "http://reports.example.net/css/..\\webreports", false},
        {"GET", "http://reports.example.net/css//x.css", false},
        {"POST", "http://reports.example.net/css/vntreports/ENU/reports.css", false},
        {"GET", "https://reports.example.net/css/vntreports/ENU/reports.css", false},
        {"GET", "http://reports.example.net:52311/css/vntreports/ENU/reports.css", false},
        {"GET", "http://127.0.0.1:52311/cgi-bin/vivazododuvo/VNTGatherMirrorNew.exe/-update", false},
        {"GET", "http://attacker.example/css/vntreports/ENU/reports.css", false},
        {"GET", "http://user@reports.example.net/css/vntreports/ENU/reports.css", false},
        {"GET", "ws://reports.example.net/css/vntreports/ENU/reports.css", false},
        {"GET", "data:text/css,p{}", false},
        {"GET", "", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(network.Allows(c.method, c.address), c.allowed) << c.method << " " << c.address;
    // Such an address is refused when the object is made, so no browser could be started for it:
    // one is not HTTP, the other carries a user name.
    EXPECT_THROW(BrowserNetwork("file:///etc/passwd"), PDFMakerFailure);
    EXPECT_THROW(BrowserNetwork("http://user@reports.example.net/webreports"), PDFMakerFailure);
    // Every other road is closed on the browser's command line: a proxy
    // that refuses every connection, which loopback addresses take too.
    const std::vector<std::string> switches = network.BrowserSwitches();
    // An ASSERT, not an EXPECT, because the lines below index the four entries.
    ASSERT_EQ(switches.size(), 4u);
    // The port of the refusing proxy is left out of the comparison; only the text before it is
    // fixed.
    EXPECT_EQ(switches[0].rfind("--proxy-server=http://127.0.0.1:", 0), 0u) << switches[0];
    EXPECT_EQ(switches[1], "--proxy-bypass-list=<-loopback>;reports.example.net:80");
    EXPECT_EQ(switches[2], "--webrtc-ip-handling-policy=disable_non_proxied_udp");
    EXPECT_EQ(switches[3], "--host-resolver-rules=MAP * ~NOTFOUND, EXCLUDE reports.example.net");
    // An IPv6 host keeps its brackets, and the port is the one of the address: here 8080, where
    // the case above has 80.
    EXPECT_EQ(BrowserNetwork("http://[::1]:8080/webreports").BrowserSwitches()[1],
              "--proxy-bypass-list=<-loopback>;[::1]:8080");
}

TEST_F(PDFConversionTest, AMakerThatCannotFetchThePageLeavesItsReason) {
    // Nothing listens on the configured port.
    ASSERT_TRUE(WriteConfigurationString(2, "WebReports", "HTTPServer", "PortNumber", ConstData("9")));
    WebReportsConfiguration::Instance().Reload();
    // Earlier content in the target shows afterwards that a failed conversion did not touch it.
    std::ofstream(folder_ + "/kept.pdf") << "earlier";
    try {
        WebReports::Create(FileLocation(source_), FileLocation(folder_ + "/kept.pdf"), "", "");
        // FAIL records the failure and returns from the test; it throws nothing, so the handler
        // below cannot take it for the expected error.
        FAIL() << "a page that cannot be fetched was converted";
    } catch (const NonZeroExitCode& failure) {
        EXPECT_EQ(failure.GetExitCode(), 1);
        // Only the beginning is compared, so the wording that follows for a connection that failed
        // is left open.
        EXPECT_EQ(std::string(failure.GetMessage()).rfind("VNTMakePDF.exe returned error code 1: The report page ", 0),
                  0u)
            << failure.GetMessage();
    }
    EXPECT_EQ(ReadFile(folder_ + "/kept.pdf"), "earlier");
    EXPECT_TRUE(WorkFolderEntries().empty());

    // A server that refuses the page: the reason is the first line of its answer.
    test_support::ScriptedHTTPPeer refusing({test_support::StatusReply(
        403, "This server issued no such PDF maker's token, or it was used already.\nYou are not authorized.")});
    ASSERT_TRUE(WriteConfigurationString(2, "WebReports", "HTTPServer", "PortNumber",
                                         ConstData(std::to_string(refusing.Port()))));
    WebReportsConfiguration::Instance().Reload();
    try {
        WebReports::Create(FileLocation(source_), FileLocation(folder_ + "/kept.pdf"), "", "");
        FAIL() << "a refused page was converted";
    } catch (const NonZeroExitCode& failure) {
        // Here the whole message is compared, which also shows that the second line of the answer,
        // "You are not authorized.", is not in it.
        EXPECT_STREQ(failure.GetMessage(),
                     "VNTMakePDF.exe returned error code 1: The report page answered with the HTTP status 403: This "
                     "server issued no such PDF maker's token, or it was used already.");
    }
}

// The page's address, with its token, reaches the maker on its standard
// input: its command line, which every local user may read, says "-".
TEST_F(PDFConversionTest, TheMakersArgumentsAndTheSameFileAsSourceAndTarget) {
    // The script writes its arguments one per line, stores its standard input, and puts "PDF" into
    // its second argument, the output path that Create passes after "-".
    UseFakeMaker("for a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" + folder_ + "/arguments'\ncat > '" + folder_ +
                 "/input'\nprintf PDF > \"$2\"");
    // Source and target are the same file, and its report must be replaced by the maker's output.
    WebReports::Create(FileLocation(source_), FileLocation(source_), "say \"hi\"", "");
    EXPECT_EQ(ReadFile(source_), "PDF");
    std::istringstream arguments(ReadFile(folder_ + "/arguments"));
    std::vector<std::string> lines;
    for (std::string line; std::getline(arguments, line);) lines.push_back(line);
    // The empty footer still counts: it was written as an empty line, which getline returns as a
    // fourth entry.
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0], "-");
    EXPECT_EQ(lines[1].rfind(folder_ + "/archive/__pdf/", 0), 0u) << lines[1];
    // The script stores its arguments unchanged, so the quotes were already replaced when the
    // maker started.
    EXPECT_EQ(lines[2], "say ~hi~");
    EXPECT_EQ(lines[3], "");
    const std::string input = ReadFile(folder_ + "/input");
    EXPECT_EQ(input.rfind("http://127.0.0.1:80/webreports?", 0), 0u) << input;
    // The last character, the newline that ends the address, is cut off; otherwise it would become
    // part of the last parameter's value.
    EXPECT_EQ(QueryOf(input.substr(0, input.size() - 1)).GetValueOrEmpty(kPDFMakerTokenParameter).size(), 64u);
    EXPECT_EQ(input.back(), '\n');

    // Once the server listens, the maker fetches from its own port, whatever
    // port the settings name by then.
    SetPDFMakerServerPort(54321);
    // The settings have not changed since the first conversion, so the different port can only
    // come from the call above.
    WebReports::Create(FileLocation(source_), FileLocation(source_), "", "");
    // The query begins with ArchiveFile although Create adds "page" first, so this check depends
    // on the order in which ToQueryString writes the parameters.
    EXPECT_EQ(ReadFile(folder_ + "/input").rfind("http://127.0.0.1:54321/webreports?ArchiveFile=", 0), 0u)
        << ReadFile(folder_ + "/input");
    // The port is one variable for the whole process; left set, it would send the makers of later
    // tests to 54321 instead of the configured port.
    SetPDFMakerServerPort(0);
}

TEST_F(PDFConversionTest, FailuresAndTheirTexts) {
    // A maker that leaves its reason in PDFLastError, as VNTMakePDF does.
    UseFakeMaker(std::string("'") + VNTREG_PATH +
                 "' set 'HKLM\\SOFTWARE\\Vantrel\\Veroridira Dezovu\\VNTReports' PDFLastError REG_SZ "
                 "'The report page answered with the HTTP status 403.'\nexit 2");
    std::ofstream(folder_ + "/kept.pdf") << "earlier";
    try {
        WebReports::Create(FileLocation(source_), FileLocation(folder_ + "/kept.pdf"), "", "");
        FAIL() << "a failed maker was not reported";
    } catch (const NonZeroExitCode& failure) {
        // The script's exit code must come through unchanged, both in the exception and in its
        // text.
        EXPECT_EQ(failure.GetExitCode(), 2);
        EXPECT_STREQ(failure.GetMessage(),
                     "VNTMakePDF.exe returned error code 2: The report page answered with the HTTP status 403.");
    }
    EXPECT_EQ(ReadFile(folder_ + "/kept.pdf"), "earlier");
    EXPECT_TRUE(WorkFolderEntries().empty());

    // A maker that leaves no reason: an earlier reason is not reported as its own.
    UseFakeMaker("exit 2");
    WebReportsConfiguration::Instance().SetReportsValue("PDFLastError", "an earlier failure");
    // Create deletes PDFLastError before it starts the maker, so the value set above is gone when
    // the failure looks for a reason, and the missing value becomes the error.
    EXPECT_THROW(WebReports::Create(FileLocation(source_), FileLocation(source_), "", ""),
                 WebReportsConfigurationValueNotFound);

    // The maker is still the one that exits with 2, so a conversion that got past the PDFEnable
    // check would end with a different error.
    WebReportsConfiguration::Instance().SetReportsValue("PDFEnable", "0");
    try {
        WebReports::Create(FileLocation(source_), FileLocation(source_), "", "");
        FAIL() << "a conversion ran without PDFEnable";
    } catch (const ExceptionPL& error) {
        EXPECT_STREQ(error.GetMessage(), "WebReports::Create called but PDF is not enabled in the registry!");
    }
}

TEST_F(PDFConversionTest, ConversionsRunOneAtATime) {
    // Each maker notes its start and end; the first waits until the test lets
    // it go, while the second conversion has been asked for.
    const std::string fifo = folder_ + "/release";
    // A named pipe holds the first maker without any timing: opening it for reading blocks until
    // the test opens it for writing.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::string log = folder_ + "/log";
    // The file first-done makes the second maker skip the pipe. Without it that maker would wait
    // for a writer that never comes, and the test would hang.
    UseFakeMaker("echo start >> '" + log + "'\n[ -e '" + folder_ + "/first-done' ] || { read x < '" + fifo +
                 "'; touch '" + folder_ + "/first-done'; }\necho end >> '" + log + "'\nprintf PDF > \"$2\"");
    std::thread first([&] { WebReports::Create(FileLocation(source_), FileLocation(folder_ + "/1.pdf"), "", ""); });
    while (ReadFile(log).empty()) std::this_thread::yield();
    // Atomic because the second thread writes it while the test's thread is still running.
    std::atomic<bool> secondDone{false};
    std::thread second([&] {
        WebReports::Create(FileLocation(source_), FileLocation(folder_ + "/2.pdf"), "", "");
        secondDone = true;
    });
    // However long the second waits, its maker does not start before the first ends.
    for (int i = 0; i < 50; ++i) {
        // The first maker cannot end before the pipe is written, so a correct lock passes in every
        // round; a second "start" would mean that the conversions overlap.
        EXPECT_EQ(ReadFile(log), "start\n");
        std::this_thread::yield();
    }
    // Lets the first maker go on; it has to come before the joins, as the first thread ends only
    // after its maker does.
    std::ofstream(fifo) << "go\n";
    first.join();
    second.join();
    EXPECT_TRUE(secondDone);
    // Overlapping conversions would have given two "start" lines in a row.
    EXPECT_EQ(ReadFile(log), "start\nend\nstart\nend\n");
}

TEST_F(PDFConversionTest, MakerTokensAreForOneFileOneRequestAndAFewMinutes) {
    // The clock moves only when told to, so expiry is tested without waiting. Declared before the
    // object that installs it, it also outlives the installation.
    ManualReportsClock clock(1200000000);
    ScopedReportsClock installed(clock);
    const std::string token = IssuePDFMakerToken("__pdf", "page1");
    EXPECT_EQ(token.size(), 64u);
    // A second token for the same file differs, so a token cannot be derived from the folder and
    // file name alone.
    EXPECT_NE(IssuePDFMakerToken("__pdf", "page1"), token);
    EXPECT_FALSE(ConsumePDFMakerToken("", "__pdf", "page1"));
    EXPECT_FALSE(ConsumePDFMakerToken(token, "__pdf", "other"));  // another file: refused and used up
    // The file is the right one this time, but the refusal above has already used up the token.
    EXPECT_FALSE(ConsumePDFMakerToken(token, "__pdf", "page1"));
    const std::string second = IssuePDFMakerToken("__pdf", "page2");
    EXPECT_TRUE(ConsumePDFMakerToken(second, "__pdf", "page2"));
    EXPECT_FALSE(ConsumePDFMakerToken(second, "__pdf", "page2"));  // once only
    const std::string late = IssuePDFMakerToken("__pdf", "page3");
    // The file matches and the token was not used before, so its age of 301 seconds is the one
    // reason left for refusing it.
    clock.AdvanceSeconds(301);
    EXPECT_FALSE(ConsumePDFMakerToken(late, "__pdf", "page3"));
    const std::string revoked = IssuePDFMakerToken("__pdf", "page4");
    RevokePDFMakerToken(revoked);
    // This is how Create ends a token that the maker never used: its holder calls the same
    // revocation.
    EXPECT_FALSE(ConsumePDFMakerToken(revoked, "__pdf", "page4"));
    // Each refusal says why.
    const std::string fifth = IssuePDFMakerToken("__pdf", "page5");
    EXPECT_EQ(CheckPDFMakerToken(fifth, "__pdf", "page6"), PDFMakerTokenCheck::kOtherFile);
    // The right file again, but the failed check removed the token, so the answer changes from
    // kOtherFile to kUnknown.
    EXPECT_EQ(CheckPDFMakerToken(fifth, "__pdf", "page5"), PDFMakerTokenCheck::kUnknown);
    const std::string sixth = IssuePDFMakerToken("__pdf", "page6");
    clock.AdvanceSeconds(301);
    // An expired token has its own answer here, distinct from the kUnknown of a token that was
    // used.
    EXPECT_EQ(CheckPDFMakerToken(sixth, "__pdf", "page6"), PDFMakerTokenCheck::kExpired);
    // The scripted 403 answer in AMakerThatCannotFetchThePageLeavesItsReason begins with this same
    // sentence, so a change of wording concerns both tests.
    EXPECT_EQ(DescribePDFMakerTokenRefusal(PDFMakerTokenCheck::kUnknown),
              "This server issued no such PDF maker's token, or it was used already.");
}
