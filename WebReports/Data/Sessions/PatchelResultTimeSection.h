#pragma once
// The Patchel result-time store's section of the session cache file:
//
//   <PatchelResultTimeStore SequenceNumber="..." TotalRecordCount="...">
//     <Patchel ID="..." Site="...">
//       <pr><cid>..</cid><IsRelevant>1</IsRelevant><FirstRelevant>..</FirstRelevant>
//           <LastRelevant>..</LastRelevant><LastNonRelevant>..</LastNonRelevant></pr>...
//     </Patchel>...
//   </PatchelResultTimeStore>
//
// A time is written only when it is not 0. The site is named by its name in
// the database (with its instance number); the reader also takes a SiteID
// attribute. Nothing is written when the store holds no result. The reader
// applies rows in batches of 20,001 and sets the sequence number at the end
// of the section; it sets neither the loaded flag nor the pending computers.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "Sharewell/Log/ProgressCounter.h"
#include "Sharewell/Log/StatusUpdater.h"
#include "Sharewell/XML/XMLHandler.h"
#include "Sharewell/XML/XMLLineWriter.h"
#include "Store/Site/VNTSiteStore.h"
#include "WebReports/Data/Sessions/PatchelResultTimeStore.h"

// The names of the database's sites, both ways.
struct SiteNameLookup {
    std::function<std::optional<std::string>(SiteID)> nameOfSite;
    std::function<std::optional<SiteID>(const std::string&)> siteOfName;

    // The site store's sites, named with their instance numbers.
    static SiteNameLookup ForSiteStore(const VNTSiteStore& sites);
};

// Results of Patchels whose site the lookup no longer knows are left out.
void WritePatchelResultTimeSection(const PatchelResultTimeStore& store, const SiteNameLookup& sites,
                                   XMLLineWriter& writer);

class PatchelResultTimeStoreXMLHandler : public XMLHandler {
public:
    PatchelResultTimeStoreXMLHandler(PatchelResultTimeStore& store, StatusUpdater& status, SiteNameLookup sites);

    void StartElement(ConstData name, const XMLAttributeList& attributes) override;
    void EndElement(ConstData name) override;
    void Characters(ConstData text) override;

    static constexpr std::size_t kBatchLimit = 20000;

private:
    enum Kind {
        Outside = 0,
        Section,
        Patchel,
        Result,
        CID,
        Relevant,
        FirstRelevant,
        LastRelevant,
        LastNonRelevant,
        Ignored
    };

    void ApplyBatch();

    PatchelResultTimeStore& store_;
    StatusUpdaterSubRange status_;
    ProgressCounter progress_;
    SiteNameLookup sites_;
    std::vector<Kind> kinds_{Outside};
    VNTPatchelID current_;
    std::string texts_[5];
    PatchelResultTimeRows batch_;
    std::uint64_t sequence_ = 0;
    std::uint32_t total_ = 10000;
};
