/*
 * Keeps the wizards of the loaded sites in one map and rebuilds a site's share on each load. A
 * load removes the site's old wizards, streams the index through a LineMaker back into this
 * object's line callbacks, then validates and parses the wizard files. The callbacks and the file
 * loader take the site and folder from site_ and directory_, so the load sets these first. Under
 * one ID the first wizard stored stays, which lets an index entry win over a wizard file of the
 * same path.
 */
#include "Store/Wizard/WizardStore.h"

#include <memory>

#include "Sharewell/Base/DescribeCurrentException.h"
#include "Sharewell/Base/TextCompare.h"
#include "Sharewell/Files/DirectoryIterator.h"
#include "Sharewell/Files/RelativeLocation.h"
#include "Sharewell/Files/WholeFiles.h"
#include "Sharewell/Log/LogStream.h"
#include "Sharewell/Pipeline/LineMaker.h"
#include "Sharewell/XML/XMLNode.h"
#include "Sharewell/XML/XMLSchemaValidation.h"
#include "Sharewell/XML/XMLTreeParser.h"

namespace {

constexpr const char* kIndexFileName = "TaskWizardIndex.twi";
constexpr const char* kSchemaFileName = "VNTOJO.xsd";
constexpr const char* kHiddenWizardName = "Hide Patchel Messages and Tasks Wizard";

constexpr std::uint32_t kPerPageCost = 48;
constexpr std::uint32_t kPerSiteIDCost = 8;
constexpr std::uint32_t kPerWizardCost = 160;
constexpr std::uint32_t kPerLoadedSiteCost = 20;

}  // namespace

WizardStore::WizardStore(FileLocation schemaFolder) : schemaFolder_(std::move(schemaFolder)) {}

// The reference points into the map and dies with the wizard, for instance at the next load of its
// site.
const Wizard& WizardStore::Get(const WizardID& id) const {
    auto found = wizards_.find(id);
    if (found == wizards_.end()) throw NoSuchWizardID();
    return found->second;
}

void WizardStore::LoadSite(std::int32_t site, const FileLocation& directory) {
    loadedSites_.insert(site);
    RemoveSiteWizards(site);
    site_ = site;
    directory_ = directory;

    // Wizards stored from lines before a failure stay, and the wizard files are still read.
    try {
        LineMaker lines(*this);
        SendFileToReceiver(FileLocation::FileLocationJoin(directory_, kIndexFileName), lines);
    } catch (...) {
        // No index file, or one that cannot be read: the index is skipped.
    }

    std::map<std::string, std::string> refused;
    for (DirectoryIterator entry(directory_, "*.rir"); entry.IsValid(); entry.Next()) {
        if (!entry->IsFile()) continue;
        try {
            LoadWizardFile(entry->GetLocation());
        } catch (...) {
            // A wizard file that cannot be read or does not validate is
            // skipped, and named in the log.
            refused.emplace(entry->GetLocation().GetSystemPath(), DescribeCurrentException());
        }
    }
    LogRefusedWizardFiles(site, std::move(refused));
    // Fires even when nothing was loaded, since the site's old wizards may be gone.
    changed_();
}

void WizardStore::LogRefusedWizardFiles(std::int32_t site, std::map<std::string, std::string> refused) {
    // Every refresh loads the sites again: a file is named once for each
    // reason it is refused for, not once per load.
    const std::map<std::string, std::string>& before = refusedFiles_[site];
    // The old reasons are compared before the record is replaced below, because `before` refers to
    // that same record.
    for (const auto& [path, reason] : refused) {
        const auto earlier = before.find(path);
        if (earlier != before.end() && earlier->second == reason) continue;
        LogStream("critical") << "The wizard file " << path << " of site " << site << " is not loaded: " << reason;
    }
    // A load without refusals erases the record, so a file mended and later broken again is logged
    // anew.
    if (refused.empty())
        refusedFiles_.erase(site);
    else
        refusedFiles_[site] = std::move(refused);
}

void WizardStore::LoadWizardFile(const FileLocation& file) {
    const std::string text = ReadFileToString(file);
    // Comes before the wizard is built because FromDocument relies on the schema's checks; a
    // failure leaves by exception and LoadSite records it.
    ValidateXMLWithSchema(text, FileLocation::FileLocationJoin(schemaFolder_, kSchemaFileName).GetSystemPath());
    std::unique_ptr<XMLNode> root = ParseXMLTree(text);
    const WizardID id{site_, file};
    if (wizards_.count(id) == 0) wizards_.emplace(id, Wizard::FromDocument(id, *root));
}

void WizardStore::RemoveSiteWizards(std::int32_t site) {
    WizardMap kept;
    // Wizards without a site are kept whatever number is passed.
    for (auto& [id, wizard] : wizards_)
        if (!id.site || *id.site != site) kept.emplace(id, std::move(wizard));
    wizards_.swap(kept);
}

void WizardStore::RemoveMissingSites(const std::function<bool(std::int32_t)>& hasSite) {
    // Collected first, since erasing from loadedSites_ inside the loop over it would invalidate
    // the loop's iterator.
    std::set<std::int32_t> gone;
    for (std::int32_t site : loadedSites_)
        if (!hasSite(site)) gone.insert(site);
    for (std::int32_t site : gone) {
        loadedSites_.erase(site);
        refusedFiles_.erase(site);
        RemoveSiteWizards(site);
    }
    if (!gone.empty()) changed_();
}

void WizardStore::Begin(std::uint64_t) { line_.clear(); }

// Appends, so a line delivered in several pieces is whole when EndOfLine or End processes it.
void WizardStore::ReceiveText(ConstData text) { line_.append(text.begin, text.size()); }

void WizardStore::EndOfLine(std::uint64_t, std::uint64_t) {
    ProcessIndexLine();
    line_.clear();
}

void WizardStore::End(std::uint64_t) {
    // Takes a last line that has no line break; after a closing line break line_ is empty and
    // nothing is stored.
    ProcessIndexLine();
    line_.clear();
}

void WizardStore::ProcessIndexLine() {
    // Splits at the first '=', so "a=b=c" gives the name "a" and the path "b=c".
    const std::size_t equals = line_.find('=');
    if (equals == std::string::npos) return;
    const std::string name = line_.substr(0, equals);
    const std::string relativePath = line_.substr(equals + 1);
    if (EqualsIgnoringCase(name, kHiddenWizardName)) return;
    const WizardID id{site_, ResolveRelativeLocation(directory_, relativePath.c_str())};
    if (wizards_.count(id) == 0) wizards_.emplace(id, Wizard::FromIndexEntry(id, name));
}

// Adds text lengths and fixed costs, not measured memory. One site with the single index line
// "A=a.html" gives 1 + 1 + 8 + 7 for the texts, 8 + 8 for the site IDs, 160 for the wizard and 20
// for the site: 213.
std::uint32_t WizardStore::EstimateHeapUsage() const {
    std::size_t bytes = 0;
    for (const auto& [id, wizard] : wizards_) {
        bytes += wizard.Title.size() + wizard.DashboardID.size() + wizard.Menu.size() + wizard.NavBar.size() +
                 wizard.Charset.size() + wizard.DefaultPage.size();
        for (const auto& [name, page] : wizard.Pages)
            bytes += name.size() + page.HTML.size() + page.Title.size() + page.Name.size() + kPerPageCost;
        if (wizard.GetID().site) bytes += kPerSiteIDCost;
        if (id.site) bytes += kPerSiteIDCost;
        bytes += kPerWizardCost;
    }
    bytes += loadedSites_.size() * kPerLoadedSiteCost;
    return static_cast<std::uint32_t>(bytes);
}
