#pragma once
// The action-result store's section of the session cache file: every
// reported result of the actions the action store holds, with the store's
// sequence number, so that the first refresh after a restart reads only what
// changed since the file was written. Composite group results are not
// written; the first refresh after a load makes them again.
//
//   <ActionResultsStore SequenceNumber="..." TotalRecordCount="...">
//     <Action ID="..."><ar cid="..."><s>..</s><tc>..</tc><rc>..</rc><ln>..</ln></ar>...</Action>
//   </ActionResultsStore>
//
// A child of "ar" is written only when its value is not 0; a missing child
// reads as 0.

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "Sharewell/Log/ProgressCounter.h"
#include "Sharewell/Log/StatusUpdater.h"
#include "Sharewell/XML/XMLHandler.h"
#include "Sharewell/XML/XMLLineWriter.h"
#include "Store/ActionResult/ActionResultStore.h"

// Writes nothing when no result of an action the action store holds exists.
// `computers` are the computer store's computers: results of others are left
// out.
void WriteActionResultStore(const ActionStore& actions, const ActionResultStore& results,
                            const std::set<ComputerID>& computers, XMLLineWriter& writer, StatusUpdater& status);

class ActionResultStoreXMLHandler : public XMLHandler {
public:
    ActionResultStoreXMLHandler(const ActionStore& actions, ActionResultStore& results, StatusUpdater& status);

    void StartElement(ConstData name, const XMLAttributeList& attributes) override;
    void EndElement(ConstData name) override;
    void Characters(ConstData text) override;

private:
    enum State {
        Outside = 0,
        Section,
        InAction,
        InResult,
        InState,
        InTryCount,
        InRetryCount,
        InLineNumber,
        InStartTime,
        InEndTime,
        Skipped
    };

    const ActionStore& actions_;
    ActionResultStore& results_;
    ActionResultRefreshRows batch_;
    std::uint32_t batchCount_ = 0;
    std::uint32_t batchLimit_ = ActionResultStore::kBatchLimit;
    std::uint64_t sequence_ = 0;
    ActionID action_ = 0;
    ComputerID computer_ = 0;
    std::string texts_[4];
    std::uint32_t total_ = 10000;
    StatusUpdaterSubRange status_;
    ProgressCounter progress_;
    std::vector<int> states_{Outside};
};
