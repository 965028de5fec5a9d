#pragma once
// Test support: a root server in the test process, on a loopback port, whose
// propagation server publishes the action site of a deployment's masthead
// (the masthead and "actionsite.config" in its configuration folder, the
// deployment's root as the masthead anchor, site folders below "sites").
// Constructed before anything else of a test, it is also the installation
// the test runs in.

#include <filesystem>
#include <memory>
#include <string>

#include "RootServer/PropServer/PropagationServer.h"
#include "RootServer/Server/RootServerTestSupport.h"
#include "Sharewell/Signing/SigningTestSupport.h"
#include "Sharewell/Trust/MastheadSignaturePolicy.h"

namespace deployment_test {

class PublishingRootServer {
public:
    std::uint32_t Port() { return relay_.Port(); }
    std::string URL() { return "http://127.0.0.1:" + std::to_string(relay_.Port()); }
    const std::string& Root() const { return relay_.Root(); }

    // Publishes the action site of the masthead file, anchored at the root.
    void Publish(const std::string& mastheadFile, X509* root) {
        const std::string config = relay_.Root() + "/config";
        sites_ = relay_.Root() + "/sites";
        std::filesystem::create_directories(config);
        std::filesystem::create_directories(sites_);
        std::filesystem::copy_file(mastheadFile, config + "/actionsite.apxm",
                                   std::filesystem::copy_options::overwrite_existing);
        signing_test::WriteText(config + "/actionsite.config", "GatherLocation=" + URL() + "/vnsites/\r\n");
        anchors_.AddAnchor(MastheadKindActionSite, root);
        PropagationServerSettings settings;
        settings.configDirectory = FileLocation(config);
        settings.baseSiteArchivePath = FileLocation(sites_);
        auto server = std::make_unique<PropagationServer>(settings);
        server->SetTrustAnchors(&anchors_);
        relay_.Subsystems().propagation = std::move(server);
    }

    // The path of a file of a published version of the action site.
    std::string Served(std::uint32_t version, const std::string& name) const {
        return ServedSite("actionsite", version, name);
    }
    // The same for the site of a folder ("opsite7", a custom site's
    // decorated name).
    std::string ServedSite(const std::string& folder, std::uint32_t version, const std::string& name) const {
        return sites_ + "/" + folder + "/archiveDir/" + folder + "_" + std::to_string(version) + "/" + name;
    }

private:
    rootserver_test::RelayBench relay_;
    MastheadTrustAnchors anchors_;
    std::string sites_;
};

}  // namespace deployment_test
