#pragma once
// Test support of site gathering: an upstream gather location served by the
// program's own HTTP server on a loopback port of its own, a publisher of
// signed site versions into it (listing, compressed listing, full site and
// diff sites, as a site's publisher lays them out), with a test PKI whose
// root the root server trusts, and a VNTRootServer that gathers them.

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "RootServer/FileSets/DirectoryFileSet.h"
#include "RootServer/FileSets/SiteFilesTestSupport.h"
#include "RootServer/FileSets/TimeTable.h"
#include "RootServer/SiteDiffs/DirectoryDiffs.h"
#include "RootServer/Testing/RunningRootServer.h"
#include "Sharewell/Compressed/CompressedFileWriter.h"
#include "Sharewell/Difference/FileSetRecords.h"
#include "Sharewell/Files/WholeFiles.h"
#include "Sharewell/HTTP/Server/HTTPServerTestSupport.h"
#include "Sharewell/HTTP/Server/ServerTestClasses.h"
#include "Sharewell/OpenSSL/TestPKI.h"
#include "Sharewell/Settings/Configuration.h"
#include "Sharewell/TestSupport/RecordingStatusUpdater.h"
#include "Sharewell/TestSupport/ScriptedHTTPPeer.h"
#include "Sharewell/TestSupport/TemporaryFolder.h"
#include "Sharewell/Time/TimeText.h"
#include "Sharewell/URL/URLBuilder.h"
#include "Tools/SitePublisher/SiteMasthead.h"

namespace gather_test {

using rootserver_program_test::RunningRootServer;
using test_support::ReadWholeFile;

inline void WriteText(const std::string& path, const std::string& text) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// A static-file server over a folder, on a port that stays the same across
// Stop and Start (an outage and its end).
class Upstream {
public:
    explicit Upstream(std::string folder) : folder_(std::move(folder)), port_(test_support::UnusedPort()) {
        std::filesystem::create_directories(folder_);
        Start();
    }
    ~Upstream() { Stop(); }

    void Start() {
        server_ = std::make_unique<http_test::TestServer>(status_);
        HTTPProtocol& protocol = server_->Protocol();
        protocol.SetPort(port_);
        protocol.SetHostName("127.0.0.1");
        protocol.GetSettings().serverRootPath = folder_;
        server_->Initialize();
        thread_ = std::make_unique<http_test::ServerThread>(*server_, status_);
    }
    void Stop() {
        thread_.reset();
        server_.reset();
        status_.ClearAbort();
    }

    std::string BaseURL() const { return "http://127.0.0.1:" + std::to_string(port_); }
    const std::string& Folder() const { return folder_; }

private:
    std::string folder_;
    std::uint32_t port_;
    test_support::RecordingStatusUpdater status_;
    std::unique_ptr<http_test::TestServer> server_;
    std::unique_ptr<http_test::ServerThread> thread_;
};

// The masthead document of a site, as the site publisher writes it.
inline std::string MastheadDocument(const std::string& gatherURL, const std::string& siteName) {
    return SiteMastheadDocument("Test Organization", siteName, gatherURL);
}

struct PublishOptions {
    // Diff sites from these versions (when they were published).
    std::vector<std::uint32_t> diffsFrom;
    // Signs with a certificate the masthead does not name.
    bool foreignSigner = false;
    // Where the listing sends diff fetches instead of the version folder.
    std::string diffBaseURL;
    // Where the listing sends the full-site fetch instead of the version folder.
    std::string fullSiteURL;
    // Publishes under this site tag instead of the site's own (an operator or
    // custom site, or a distributed-server copy of one), under the same
    // masthead and site certificate.
    std::string tag;
    // The listing's many-version.
    ManyVersion manyVersion;
    // Signs with the operator certificate of this serial number (hexadecimal)
    // below the site certificate instead of the site certificate itself.
    std::string operatorSerial;
    // Serves these bytes as the version's full site, their size the one the
    // listing signs (a full site crafted to the listed size).
    std::optional<std::string> fullSite;
};

// Publishes versions of one signed site below the upstream's folder:
//
//   sites/<name>            the signed listing of the newest version (the
//                           gather URL answers with it)
//   sites/<name>_<N>/       version N: its files, "__sdirlist",
//                           "__sdirlistc", "__fullsite" and "__diffsite<M>"
//                           from the versions before it
class SitePublisher {
public:
    SitePublisher(const Upstream& upstream, std::string name)
        : upstream_(upstream),
          name_(std::move(name)),
          pki_(TestHierarchy::Make("Publisher", GatherURL())),
          stranger_(TestHierarchy::Make("Stranger", GatherURL())) {}

    std::string GatherURL() const { return GatherURL(name_); }
    std::string GatherURL(const std::string& tag) const { return upstream_.BaseURL() + "/sites/" + tag; }
    std::string SitesFolder() const { return upstream_.Folder() + "/sites"; }
    std::string VersionFolder(std::uint32_t version) const { return VersionFolder(version, name_); }
    std::string VersionFolder(std::uint32_t version, const std::string& tag) const {
        return SitesFolder() + "/" + tag + "_" + std::to_string(version);
    }
    std::string VersionURL(std::uint32_t version) const { return VersionURL(version, name_); }
    std::string VersionURL(std::uint32_t version, const std::string& tag) const {
        return upstream_.BaseURL() + "/sites/" + tag + "_" + std::to_string(version) + "/";
    }

    // The masthead, signed by the site's certificate.
    std::string Masthead() const { return Sign(pki_, MastheadDocument(GatherURL(), name_)); }
    // The PEM of the root certificate agents and servers trust.
    std::string AnchorPEM() const { return CertificateToPEM(pki_.root.certificate.Get()); }
    // Installs the root as a trust anchor of an installation root.
    void TrustIn(const std::string& installationRoot) const {
        WriteText(installationRoot + "/etc/trust-anchors/consumer/publisher.pem", AnchorPEM());
    }

    // Writes version N of the files and makes it the newest.
    void Publish(std::uint32_t version, const SiteFiles& files) { Publish(version, files, PublishOptions()); }
    void Publish(std::uint32_t version, const SiteFiles& files, const PublishOptions& options) {
        const std::string tag = options.tag.empty() ? name_ : options.tag;
        const std::string folder = VersionFolder(version, tag);
        std::filesystem::create_directories(folder);
        for (const auto& [name, content] : files) WriteText(folder + "/" + name, content);
        files_[FilesKey(version, tag)] = files;
        TimeTable times;
        for (const auto& [name, content] : files) times.Add(name, FormatInstant(kTime, 0));
        std::uint32_t first = 0, last = 0;
        for (std::uint32_t from : options.diffsFrom) {
            if (first == 0 || from < first) first = from;
            if (from > last) last = from;
        }
        if (last != 0) {
            CreateFileSetAndDiffs(FileLocation(folder), FileLocation(SitesFolder()), tag.c_str(), first, last, times);
        } else {
            WriteDirectoryFileSet(FileLocation(folder), FileLocation(folder + "/__fullsite"), times,
                                  FileSetForm::FullSite);
        }
        if (options.fullSite) WriteText(folder + "/__fullsite", *options.fullSite);
        FileListHeader header;
        header.version = version;
        // As a site's publisher signs it.
        header.fullSiteURLSize = static_cast<std::uint32_t>(std::filesystem::file_size(folder + "/__fullsite"));
        header.sourceVersions = options.manyVersion;
        header.fullSiteURL =
            options.fullSiteURL.empty() ? VersionURL(version, tag) + "__fullsite" : options.fullSiteURL;
        header.siteDiffBaseURL =
            options.diffBaseURL.empty() ? VersionURL(version, tag) + "__diffsite" : options.diffBaseURL;
        for (std::uint32_t older = version; older-- > 1;) {
            const bool exists = std::filesystem::exists(folder + "/__diffsite" + std::to_string(older));
            header.siteDiffList += exists ? "1" : "0";
        }
        TestListingOptions listing;
        listing.urlPrefix = VersionURL(version, tag);
        // Many-version sites name each file's content in the gather cache by
        // its SHA-1.
        listing.cacheNames = !options.manyVersion.IsZero();
        listing.timed = true;
        listing.time = kTime;
        const std::string text = MakeTestListing(header, files, listing);
        std::string signedText;
        if (!options.operatorSerial.empty()) {
            SignOptions signing;
            signing.extraCertificates = {pki_.authority.certificate.Get(), pki_.site.certificate.Get()};
            signedText = SignTestMessage(ConstData(text), pki_.MakeOperator(options.operatorSerial), signing);
        } else {
            signedText = Sign(options.foreignSigner ? stranger_ : pki_, text);
        }
        WriteText(folder + "/__sdirlist", signedText);
        {
            CompressedFileWriter compressed{FileLocation(folder + "/__sdirlistc")};
            compressed.Receive(ConstData(signedText));
            compressed.End();
            compressed.Close();
        }
        WriteText(SitesFolder() + "/" + tag, signedText);
    }

    const SiteFiles& Files(std::uint32_t version, const std::string& tag = "") {
        return files_[FilesKey(version, tag.empty() ? name_ : tag)];
    }
    static constexpr Instant kTime = Instant(1765620000000000);

private:
    static std::string FilesKey(std::uint32_t version, const std::string& tag) {
        return tag + "_" + std::to_string(version);
    }
    static std::string Sign(const TestHierarchy& pki, const std::string& text) {
        SignOptions options;
        options.extraCertificates = {pki.authority.certificate.Get()};
        return SignTestMessage(ConstData(text), pki.site, options);
    }

    const Upstream& upstream_;
    std::string name_;
    TestHierarchy pki_;
    TestHierarchy stranger_;
    std::map<std::string, SiteFiles> files_;
};

inline constexpr const char* kAgentHeaders = "User-Agent: Vantrel Agent 9.5\r\nx-vantrel-directory: signed\r\n";

// A value in form encoding, as agents put the site URL into their query.
inline std::string Escaped(const std::string& text) {
    URLBuilder builder;
    builder.AppendFormEncoded(ConstData(text));
    return builder.TakeText();
}

// A root server with its own installation root, trusting the publisher.
class GatherServer {
public:
    // configure runs in the server's installation root before it starts;
    // port 0 picks an unused one.
    explicit GatherServer(const SitePublisher& publisher, const std::string& parentRelay = "",
                          const std::function<void()>& configure = {}, std::uint32_t port = 0)
        : port_(port != 0 ? port : test_support::UnusedPort()) {
        root_.Use();
        publisher.TrustIn(root_.Path());
        Machine("GatherService", "HttpContentLocation",
                "http://127.0.0.1:" + std::to_string(port_) + "/vnmirror/vnsites");
        Agent("VNTGather", "Download", "CheckInternetFlag", "0");
        Agent("VNTGather", "Download", "CheckParentFlag", "0");
        Agent("VNTGather", "Log", "VerboseFlag", "1");
        if (!parentRelay.empty()) Agent("VNTGather", "Comm", "ParentRelayURL", parentRelay);
        if (configure) configure();
        Start();
    }

    void Start() { server_ = std::make_unique<RunningRootServer>(root_, port_); }
    // Ends the program at once, as a crash does.
    void Kill() { server_->StopWith(SIGKILL); }

    static void Machine(const char* subsection, const char* name, const std::string& value) {
        ASSERT_TRUE(WriteConfigurationString(1, "Veroridira Dezovu", subsection, name, ConstData(value)));
    }
    static void Agent(const char* section, const char* subsection, const char* name, const std::string& value) {
        ASSERT_TRUE(WriteConfigurationString(2, section, subsection, name, ConstData(value)));
    }

    RunningRootServer& Program() { return *server_; }
    std::uint32_t Port() const { return port_; }
    const std::string& Root() const { return root_.Path(); }
    std::string GatherMirrorURL() const {
        return "http://127.0.0.1:" + std::to_string(port_) + "/cgi-bin/vivazododuvo/VNTGatherMirror.exe";
    }
    std::string Log() const { return ReadWholeFile(root_.Path() + "/Mirror Server/VNTGather.log"); }

    http_test::ParsedResponse Get(const std::string& target, const std::string& headers = "") {
        return http_test::Exchange(port_, "GET " + target + " HTTP/1.1\r\nHost: x\r\n" + headers + "\r\n");
    }
    // The loader's subscription: the masthead posted to "-start".
    http_test::ParsedResponse Subscribe(const SitePublisher& publisher) {
        const std::string body = publisher.Masthead();
        return http_test::Exchange(port_, "POST /VNTGatherMirrorNew/-start?" + publisher.GatherURL() +
                                              " HTTP/1.1\r\nHost: x\r\nContent-Length: " + std::to_string(body.size()) +
                                              "\r\n\r\n" + body);
    }
    // "code,version" of the site's gather status.
    std::string Status(const std::string& url) {
        return Get("/VNTGatherMirrorNew/-status?" + url).Header("x-vnt-gather-mirror-status");
    }
    // Waits until the site's status is no longer "in progress".
    std::string SettledStatus(const std::string& url) {
        std::string status;
        http_test::WaitFor(
            [&] {
                status = Status(url);
                return !status.empty() && status.rfind("2,", 0) != 0;
            },
            std::chrono::seconds(60));
        return status;
    }
    http_test::ParsedResponse Commit(const std::string& url) { return Get("/VNTGatherMirrorNew/-update?" + url); }
    // An agent's gather request.
    http_test::ParsedResponse AgentGather(const std::string& url, const std::string& extraHeaders = "") {
        return Get("/cgi-bin/vivazododuvo/VNTGatherMirror.exe?url=" + Escaped(url), kAgentHeaders + extraHeaders);
    }
    // A file of the server's site directories, by its full URL.
    std::string Fetch(const std::string& url) {
        const std::string prefix = "http://127.0.0.1:" + std::to_string(port_);
        EXPECT_EQ(url.rfind(prefix, 0), 0u) << url;
        const http_test::ParsedResponse response = Get(url.substr(prefix.size()));
        EXPECT_EQ(response.status, 200) << url;
        return response.body;
    }

private:
    TemporaryInstallationRoot root_;
    std::uint32_t port_;
    std::unique_ptr<RunningRootServer> server_;
};

// A bundle (a compressed file set) of the members, as archived sites and
// full sites are packed.
inline void WriteBundle(const std::string& path, const SiteFiles& members) {
    CompressedFileWriter writer{FileLocation(path)};
    const std::string time = FormatInstant(SitePublisher::kTime, 0);
    for (const auto& [name, content] : members) {
        WriteFileSetRecordHeader(writer, ConstData(name), ConstData(time), static_cast<std::uint32_t>(content.size()),
                                 false);
        writer.Receive(ConstData(content));
    }
    WriteFileSetEnd(writer);
    writer.End();
    writer.Close();
}

// A compressed file of so many zero bytes whose stored checksum is wrong:
// a reader only finds out at its end (a listing bomb).
inline std::string ZeroBomb(std::size_t bytes) {
    const std::string path = std::filesystem::temp_directory_path().string() + "/zero-bomb-" +
                             std::to_string(::getpid()) + "-" + std::to_string(bytes);
    {
        CompressedFileWriter writer{FileLocation(path)};
        const std::string zeros(1 << 20, '\0');
        for (std::size_t written = 0; written < bytes; written += zeros.size()) writer.Receive(ConstData(zeros));
        writer.End();
        writer.Close();
    }
    std::string bomb = ReadWholeFile(path);
    std::filesystem::remove(path);
    bomb[8] = static_cast<char>(bomb[8] ^ 0x5a);  // the stored checksum follows the 8-byte tag
    return bomb;
}

// Site files of a given count and size, each version changing some.
inline SiteFiles MakeSiteFiles(std::uint32_t version, int count = 6, std::size_t size = 3000) {
    SiteFiles files;
    for (int i = 0; i < count; ++i) {
        std::string content;
        for (std::size_t at = 0; content.size() < size; ++at)
            content += "file " + std::to_string(i) + " line " + std::to_string(at) + "\n";
        if (i % 2 == 0) content += "version " + std::to_string(version) + "\n";
        files["file" + std::to_string(i) + ".fxf"] = content;
    }
    return files;
}

}  // namespace gather_test
