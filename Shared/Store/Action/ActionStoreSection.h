#pragma once
// The action store's section of the session cache file: one "ActionStore"
// element with every single action and multiple-action group and the store's
// sequence number, so that after a restart the store is filled from disk and
// the next refresh asks the database only for what changed since.
//
// The "signature verified" flag in the file is not trusted: actions read
// from a file count as unverified, and the store hands them to its next
// refresh, which checks their signatures again (ActionStore).

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Sharewell/Base/DataInterfaces.h"
#include "Sharewell/Log/ProgressCounter.h"
#include "Sharewell/Log/StatusUpdater.h"
#include "Sharewell/XML/XMLHandler.h"
#include "Sharewell/XML/XMLNode.h"
#include "Store/Action/ActionStore.h"

class XMLWriter;

// Writes the section through an XML writer over the output; nothing at all
// when the store has no actions. Progress: one step per record, with the
// status "Writing out {x} action records...".
void WriteActionStore(const ActionStore& store, XMLWriter& writer, StatusUpdater& status);

// The reader: builds a small element tree per record and hands the whole set
// to the store as one refresh at the end of the section.
class ActionStoreXMLHandler : public XMLHandler {
public:
    ActionStoreXMLHandler(ActionStore& store, StatusUpdater& status);

    void StartElement(ConstData name, const XMLAttributeList& attributes) override;
    void EndElement(ConstData name) override;
    void Characters(ConstData text) override;

private:
    ActionStore& store_;
    std::unique_ptr<XMLNode> root_;
    std::vector<XMLNode*> stack_;
    SingleActionMap singles_;
    MultipleActionGroupMap groups_;
    std::uint64_t sequence_ = 0;
    StatusUpdaterSubRange status_;
    ProgressCounter progress_;
};
