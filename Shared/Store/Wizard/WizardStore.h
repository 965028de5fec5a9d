#pragma once
// Every wizard of every loaded site, keyed by WizardID. The Patchel store
// owns one: it tells it when a site's files are installed (LoadSite) and when
// sites disappear (RemoveMissingSites). Readers are the session's wizard
// iterator, its cache-file writer and the relevance inspector context.

#include "Sharewell/Threads/Signal.h"

#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>

#include "Sharewell/Base/DataInterfaces.h"
#include "Sharewell/Files/FileLocation.h"
#include "Store/Wizard/Wizard.h"

class WizardStore : public LineReceiver {
public:
    using ChangeSignal = Signal<void()>;
    using WizardMap = std::map<WizardID, Wizard>;

    // The schema folder holds "VNTOJO.xsd", against which wizard files are
    // checked.
    explicit WizardStore(FileLocation schemaFolder);

    // Replaces the wizards of a site with those of its content directory: the
    // index file's lines, then every "*.rir" file (a file that cannot be read
    // or does not validate is skipped with a "critical" line naming it and
    // why, once until its reason changes). Fires the change signal once.
    void LoadSite(std::int32_t site, const FileLocation& directory);
    // Removes every wizard of the site; no signal.
    void RemoveSiteWizards(std::int32_t site);
    // Drops the wizards of every loaded site that `hasSite` no longer knows;
    // one signal when any site was dropped.
    void RemoveMissingSites(const std::function<bool(std::int32_t)>& hasSite);

    bool Contains(const WizardID& id) const { return wizards_.count(id) != 0; }
    // NoSuchWizardID when none is stored under the ID.
    const Wizard& Get(const WizardID& id) const;
    const WizardMap& GetWizards() const { return wizards_; }
    const std::set<std::int32_t>& GetLoadedSites() const { return loadedSites_; }

    ChangeSignal& GetChangeSignal() { return changed_; }

    std::uint32_t EstimateHeapUsage() const;

    // LineReceiver: the lines of the index file.
    void Begin(std::uint64_t offset) override;
    void ReceiveText(ConstData text) override;
    void EndOfLine(std::uint64_t startOffset, std::uint64_t endOffset) override;
    void End(std::uint64_t offset) override;

private:
    void ProcessIndexLine();
    void LoadWizardFile(const FileLocation& file);
    // Logs each of the site's refused files (path to reason) not refused for
    // the same reason by its last load, and remembers them.
    void LogRefusedWizardFiles(std::int32_t site, std::map<std::string, std::string> refused);

    WizardMap wizards_;
    FileLocation directory_;
    std::string line_;
    std::int32_t site_ = 0;
    ChangeSignal changed_;
    std::set<std::int32_t> loadedSites_;
    FileLocation schemaFolder_;
    std::map<std::int32_t, std::map<std::string, std::string>> refusedFiles_;  // site: path to reason
};
