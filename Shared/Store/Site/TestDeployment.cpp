/*
 * Builds signed test material from two separate certificate hierarchies. The constructor registers
 * both roots as trust anchors and then makes the two mastheads, which the row builders copy into
 * site records. Subscription actions are signed by the deployment and file lists by the publisher,
 * matching the roles the store's verification expects.
 */
#include "Store/Site/TestDeployment.h"

#include <fstream>

#include "Sharewell/OpenSSL/OpenSSLHash.h"
#include "Sharewell/Trust/FileListWriter.h"

namespace {

// Receive appends, so a list delivered in several pieces still ends up as one text ready for
// signing.
class TextSink : public DataReceiver {
public:
    void Receive(ConstData data) override { text.append(data.begin, data.size()); }
    std::string text;
};

void WriteWholeFile(const std::string& path, const std::string& content) {
    // Binary mode keeps line endings as given; a translated newline would make the file's size and
    // hash differ from the listed ones.
    std::ofstream(path, std::ios::binary) << content;
}

}  // namespace

TestDeployment::TestDeployment() : deployment_("Deployment", kDeploymentURL), publisher_("Publisher", kPublisherURL) {
    // The anchors live in a process-wide instance, so they also apply to other code that verifies
    // mastheads in the same test process.
    MastheadTrustAnchors::GetInstance().AddAnchor(MastheadKindActionSite, deployment_.Root().certificate.Get());
    MastheadTrustAnchors::GetInstance().AddAnchor(MastheadKindEnterprise, publisher_.Root().certificate.Get());
    actionSiteMasthead_ = deployment_.MakeMastheadText(kDeploymentURL, {});
    siteMasthead_ = publisher_.MakeMastheadText(kPublisherURL, {});
}

std::string TestDeployment::SubscriptionAction(const std::string& gatherURL, bool subscribe) {
    const std::string subject = (subscribe ? "Subscribe to Site " : "Unsubscribe from Site ") + gatherURL;
    return deployment_.Sign(
        "MIME-Version: 1.0\r\nSubject: " + subject + "\r\nContent-Type: text/plain\r\n\r\nsubscribe\r\n",
        deployment_.Site());
}

// The record carries no new site ID; the caller supplies that as the key of the map the row goes
// into.
SiteRecord TestDeployment::ActionSiteRow(const std::string& name) const {
    SiteRecord row;
    row.OldSiteID = 1;
    row.UndecoratedName = name;
    row.SiteURL = kDeploymentURL;
    row.Masthead = actionSiteMasthead_;
    return row;
}

SiteRecord TestDeployment::PublishedSiteRow(SiteID id, const std::string& name, std::uint32_t instance) const {
    SiteRecord row;
    // The offset keeps old and new IDs apart, so a mix-up shows: site 5 gets old ID 1005.
    row.OldSiteID = id + 1000;
    row.UndecoratedName = name;
    row.NameSuffix = instance;
    // Both suffixes are equal, so MergeSites reports gather progress for such a row only when the
    // instance is 0.
    row.ContentNameSuffix = instance;
    row.SiteURL = kPublisherURL;
    row.Masthead = siteMasthead_;
    return row;
}

void TestDeployment::WriteSignedSiteFiles(const std::string& directory, const std::map<std::string, std::string>& files,
                                          const std::map<std::string, std::string>& listed) {
    TextSink list;
    FileListWriter writer(list);
    FileListHeader header;
    header.version = 1;
    writer.Begin(header);
    auto addEntry = [&writer](const std::string& name, const std::string& listedContent) {
        FileListEntry entry;
        entry.name = name;
        entry.type = "FILE";
        // Size and hash both come from the listed content, so an override yields an entry that
        // disagrees with the file on disk while the list's signature still holds.
        entry.size = static_cast<std::uint32_t>(listedContent.size());
        entry.sha1 = ComputeHash(ConstData(listedContent), GetSHA1Digest());
        writer.AddEntry(entry);
    };
    for (const auto& [name, content] : files) {
        auto override = listed.find(name);
        addEntry(name, override == listed.end() ? content : override->second);
        WriteWholeFile(directory + "/" + name, content);
    }
    for (const auto& [name, content] : listed)
        if (files.count(name) == 0) addEntry(name, content);  // listed but never written
    // The list has to be ended before it is signed, since the signature covers the text collected
    // in the sink so far.
    writer.End();
    WriteWholeFile(directory + "/__currentFileList",
                   publisher_.Sign(list.text, publisher_.Site(), {&publisher_.Authority()}));
}
