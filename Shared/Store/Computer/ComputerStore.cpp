#include "Store/Computer/ComputerStore.h"

#include "Sharewell/Base/Numerals.h"
#include "Sharewell/Format/LocalizedTexts.h"

ComputerStore::ComputerStore() : allComputers_(index_, true) {}

void ComputerStore::RebuildSets() {
    computerIDs_.clear();
    for (const auto& [computer, time] : reportTimes_) computerIDs_.insert(computer);
    index_.Reserve(computerIDs_.size());
    allComputers_.Assign(computerIDs_);
}

void ComputerStore::ProcessRefreshProgress(const ComputerReportTimes& changed, const ComputerSet& deleted) {
    ComputerSet added;
    if (sequence_ != 0)
        for (const auto& [computer, time] : changed)
            if (computerIDs_.count(computer) == 0) added.insert(computer);
    for (const auto& [computer, time] : changed) reportTimes_.insert_or_assign(computer, time);
    for (ComputerID computer : deleted) reportTimes_.erase(computer);
    RebuildSets();
    if (!added.empty() || !deleted.empty()) computersChanged_(added, deleted);
    // After the signal, so that its listeners still find the deleted
    // computers' indices while they remove them.
    for (ComputerID computer : deleted) index_.ReleaseIndex(computer);
    changed_();
}

void ComputerStore::ProcessRefreshComplete(std::uint64_t sequence) {
    sequence_ = sequence;
    if (loaded_) return;
    computersChanged_(ComputerSet(), ComputerSet());
    loaded_ = true;
    changed_();
}

void ComputerStore::LoadStoreSection(ComputerReportTimes computers, std::uint64_t sequence) {
    reportTimes_ = std::move(computers);
    RebuildSets();
    sequence_ = sequence;
    changed_();
}

Instant ComputerStore::GetLastReportTime(ComputerID computer) const {
    auto found = reportTimes_.find(computer);
    if (found == reportTimes_.end()) throw NoSuchComputerID();
    return found->second;
}

std::uint64_t ComputerStore::EstimateMemoryUse() const {
    return computerIDs_.size() * 20 + reportTimes_.size() * 16 + reportTimes_.bucket_count() * 4 +
           allComputers_.EstimateMemoryUse();
}

void ComputerStore::WriteStoreSection(XMLLineWriter& writer, StatusUpdater& status) const {
    ProgressCounter progress(status);
    progress.Restart(reportTimes_.size());
    status.SetStatus(
        LocalizeTextWithArgument("Writing out {x} computer records...", FormatUnsignedDecimal(reportTimes_.size())));
    writer.StartElementText(
        "ComputerStore",
        {{"SequenceNumber",
          NumeralFormatter::NumeralFormatterInt64(static_cast<std::int64_t>(sequence_)).GetData().ToString()},
         {"TotalRecordCount", FormatUnsignedDecimal(reportTimes_.size())}});
    for (const auto& [computer, time] : reportTimes_) {
        const auto seconds = static_cast<std::uint32_t>(time.GetMicroseconds() / 1000000);
        writer.StartElementText("Computer",
                                {{"cid", FormatUnsignedDecimal(computer)}, {"lrt", FormatUnsignedDecimal(seconds)}});
        writer.EndElement();
        progress.Step();
    }
    writer.EndElement();
}

ComputerStoreXMLHandler::ComputerStoreXMLHandler(ComputerStore& store, StatusUpdater& status)
    : store_(store), status_(status, 126, 250), progress_(status_) {}

void ComputerStoreXMLHandler::StartElement(ConstData name, const XMLAttributeList& attributes) {
    int next = Ignored;
    if (states_.back() == Outside) {
        computers_.clear();
        bool hasSequence = false;
        std::uint32_t total = 10000;
        for (const XMLAttribute& attribute : attributes) {
            if (attribute.name == "SequenceNumber") {
                sequence_ = ParseUInt64Numeral(attribute.value);
                hasSequence = true;
            } else if (attribute.name == "TotalRecordCount") {
                total = ParseUInt32Numeral(attribute.value);
            }
        }
        if (hasSequence) {
            next = Section;
            progress_.Restart(total);
            status_.SetStatus(
                LocalizeTextWithArgument("Importing computers ({x} records)...", FormatUnsignedDecimal(total)));
        }
    } else if (states_.back() == Section && name.view() == "Computer") {
        const std::string* cid = nullptr;
        const std::string* lrt = nullptr;
        for (const XMLAttribute& attribute : attributes) {
            if (attribute.name == "cid") cid = &attribute.value;
            if (attribute.name == "lrt") lrt = &attribute.value;
        }
        if (cid && lrt) {
            const ComputerID computer = ParseUInt32Numeral(*cid);
            const std::uint32_t seconds = ParseUInt32Numeral(*lrt);
            computers_.insert_or_assign(computer, Instant() + TimeInterval::Seconds(seconds));
            next = Computer;
        }
    }
    states_.push_back(next);
}

void ComputerStoreXMLHandler::EndElement(ConstData) {
    const int state = states_.back();
    if (states_.size() > 1) states_.pop_back();
    if (state == Computer) {
        progress_.Step();
    } else if (state == Section) {
        store_.LoadStoreSection(std::move(computers_), sequence_);
        computers_.clear();
    }
}
