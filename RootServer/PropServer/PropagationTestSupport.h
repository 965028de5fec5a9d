#pragma once
// A propagation client for tests: propagation messages (PropagationMessageText.h)
// signed with the openssl command line and compressed, posted over a
// loopback connection to a root server that runs the propagation server for
// a site set up in a temporary folder.

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "RootServer/PropServer/PropagationMessageText.h"
#include "RootServer/PropServer/PropagationServer.h"
#include "RootServer/Server/RootServerTestSupport.h"
#include "Sharewell/Compressed/CompressedFileWriter.h"
#include "Sharewell/TestSupport/CommandLinePKI.h"
#include "Sharewell/Time/TimeText.h"

namespace propagation_test {

// A root server on loopback whose propagation server publishes the action
// site of a test PKI: the masthead and "actionsite.config" in the
// configuration folder, the commit script there too, site directories
// below "sites".
class PropagationBench {
public:
    explicit PropagationBench(bool withCommitScript = true, const std::string& extraConfiguration = "") {
        config_ = bench_.Root() + "/config";
        sites_ = bench_.Root() + "/sites";
        std::filesystem::create_directories(config_);
        std::filesystem::create_directories(sites_);
        anchors_ = pki_.GetAnchors();
        WriteText(config_ + "/actionsite.apxm",
                  pki_.MakeMastheadText(kGatherURL, {":seq=7:cn=Op Seven:type=Operator:dbname=op7:actions=Enable:"
                                                     "dbis=false:"}));
        std::string configuration = std::string("GatherLocation=") + kGatherLocation + "\r\nNumDaysToDiff=7\r\n" +
                                    "MaxVersionsToDiff=5\r\nMaxArchiveSites=6\r\n" + extraConfiguration;
        if (withCommitScript) {
            configuration += "CommitScriptPath=commit.sh\r\n";
            // Each run leaves its environment in "<tag>-<number>.env".
            WriteText(config_ + "/commit.sh",
                      "#!/bin/sh\n"
                      "out=\"$VNPROPSERVER_SITE_TAG-$VNPROPSERVER_NEWVERSION_NUMBER.env\"\n"
                      "env | grep '^VNPROPSERVER_' | sort > \"$out.tmp\" && mv \"$out.tmp\" \"$out\"\n");
            std::filesystem::permissions(config_ + "/commit.sh", std::filesystem::perms(0755));
        }
        WriteText(config_ + "/actionsite.config", configuration);
        PropagationServerSettings settings;
        settings.configDirectory = FileLocation(config_);
        settings.baseSiteArchivePath = FileLocation(sites_);
        settings.debugOut = DebugLog();
        auto server = std::make_unique<PropagationServer>(settings);
        server->SetTrustAnchors(&anchors_);
        bench_.Subsystems().propagation = std::move(server);
    }

    CommandLinePKI& PKI() { return pki_; }
    const std::string& Config() const { return config_; }
    std::string Site(const std::string& folder) const { return sites_ + "/" + folder; }
    std::string Archive(const std::string& folder, std::uint32_t version) const {
        return Site(folder) + "/archiveDir/" + folder + "_" + std::to_string(version);
    }

    // Signs the text (with the signer's issuers carried along), compresses
    // it and posts it; the reply body.
    std::string Send(const std::string& text, const CommandLinePKI::Identity& signer, bool compress = true) {
        std::vector<const CommandLinePKI::Identity*> carried = {&pki_.Authority()};
        if (&signer != &pki_.Site()) carried.insert(carried.begin(), &pki_.Site());
        return Post(Signed(text, signer, carried), compress);
    }
    std::string Signed(const std::string& text, const CommandLinePKI::Identity& signer,
                       const std::vector<const CommandLinePKI::Identity*>& carried) {
        return pki_.Sign(text, signer, carried);
    }
    std::string Post(const std::string& bytes, bool compress = true) {
        const std::string body = compress ? Compressed(bench_.Root(), bytes) : bytes;
        return Exchange(std::string("POST ") + kPlugInPath +
                        " HTTP/1.1\r\nHost: x\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body);
    }
    // The plug-in answers in the CGI program's form, lines ended by LF:
    // "HTTP/1.1 200 OK", the date, the Content-Length, the reply's own
    // header lines, an empty line and the body, which this returns.
    std::string Exchange(const std::string& request) {
        http_test::TestClient client(bench_.Port(), std::chrono::seconds(120));
        client.Send(request);
        std::string all;
        std::size_t headEnd = std::string::npos;
        std::size_t size = 0;
        for (std::string more = client.ReceiveSome(); !more.empty(); more = client.ReceiveSome()) {
            all += more;
            if (headEnd == std::string::npos && (headEnd = all.find("\n\n")) != std::string::npos) {
                const std::size_t length = all.find("\nContent-Length: ");
                size = length < headEnd ? std::stoul(all.substr(length + 17)) : 0;
            }
            if (headEnd != std::string::npos && all.size() >= headEnd + 2 + size) break;
        }
        EXPECT_EQ(all.rfind("HTTP/1.1 200 OK\n", 0), 0u) << all;
        return headEnd == std::string::npos ? "(no reply)" : all.substr(all.size() - std::min(size, all.size()));
    }
    rootserver_test::RelayBench& Relay() { return bench_; }
    // The propagation server's debug log.
    std::string DebugLog() const { return bench_.Root() + "/propagation.log"; }

    // Waits (up to a minute) for a file the commit script writes.
    std::string WaitForFile(const std::string& path) const {
        for (int attempt = 0; attempt < 600 && !std::filesystem::exists(path); ++attempt) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return ReadText(path);
    }

private:
    rootserver_test::RelayBench bench_;
    CommandLinePKI pki_;
    MastheadTrustAnchors anchors_;
    std::string config_;
    std::string sites_;
};

// The token of a granted lock ("Lock granted, compression enabled\n<t>").
inline std::uint32_t TokenOf(const std::string& reply) {
    const std::size_t line = reply.find('\n');
    return line == std::string::npos ? 0 : static_cast<std::uint32_t>(std::stoul(reply.substr(line + 1)));
}

}  // namespace propagation_test
