#pragma once
// For the store tests: a deployment and one external site publisher, each
// with its own certificate hierarchy made by the openssl command line, whose
// roots are made the process's trust anchors (the deployment's for the
// action site, the publisher's for enterprise mastheads). It makes the site
// rows the site store reads, signed subscription actions and the verified
// file directories of a gathered site.

#include <map>
#include <string>

#include "Sharewell/TestSupport/CommandLinePKI.h"
#include "Store/Site/VNTSiteStore.h"

class TestDeployment {
public:
    static constexpr const char* kDeploymentURL = "http://server:52311/cgi-bin/vngather.exe/actionsite";
    static constexpr const char* kPublisherURL = "http://sites.example/cgi-bin/vngather.exe/updates";

    TestDeployment();
    TestDeployment(const TestDeployment&) = delete;
    TestDeployment& operator=(const TestDeployment&) = delete;

    CommandLinePKI& Deployment() { return deployment_; }
    CommandLinePKI& Publisher() { return publisher_; }
    const std::string& ActionSiteMasthead() const { return actionSiteMasthead_; }
    // The publisher's masthead for its site (kPublisherURL).
    const std::string& SiteMasthead() const { return siteMasthead_; }

    // "Subscribe to Site <url>" (or "Unsubscribe from Site"), signed by the
    // deployment's site certificate.
    std::string SubscriptionAction(const std::string& gatherURL, bool subscribe = true);

    SiteRecord ActionSiteRow(const std::string& name = "ActionSite") const;
    // A row of the publisher's site under the name given (its old ID is
    // the ID plus 1000).
    SiteRecord PublishedSiteRow(SiteID id, const std::string& name, std::uint32_t instance) const;

    // Writes the files into the directory (a system path), then a file list
    // "__currentFileList" naming each with its SHA-1, signed by the
    // publisher's site certificate. `listed` overrides the contents listed
    // for a name (a file whose listed contents differ from its bytes).
    void WriteSignedSiteFiles(const std::string& directory, const std::map<std::string, std::string>& files,
                              const std::map<std::string, std::string>& listed = {});

private:
    CommandLinePKI deployment_;
    CommandLinePKI publisher_;
    std::string actionSiteMasthead_;
    std::string siteMasthead_;
};
