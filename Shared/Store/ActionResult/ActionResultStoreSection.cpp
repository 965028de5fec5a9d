/*
 * Writes the action results to the session cache file and reads them back through a streaming XML
 * handler. The writer walks the store action by action and leaves out what cannot or need not be
 * restored. The handler keeps a stack of states, one per open element, gathers the text of a
 * result's children and turns each finished result into a refresh row. Rows enter the store by the
 * same batch path as a database refresh, and the sequence number follows once the section ends.
 */
#include "Store/ActionResult/ActionResultStoreSection.h"

#include <cerrno>
#include <climits>
#include <cstdlib>

#include "Sharewell/Base/Numerals.h"
#include "Sharewell/Format/LocalizedTexts.h"

namespace {

// The C library's reading of a decimal number: leading blanks, a sign, the
// digits up to the first other character; an empty text is 0; values beyond
// the signed 32-bit range saturate.
std::int32_t ReadLong(const std::string& text) {
    errno = 0;
    // Where long has 64 bits, 3000000000 is read in full and cut to 2147483647 by the next test;
    // where it has 32, strtol itself stops at the limit.
    const long value = std::strtol(text.c_str(), nullptr, 10);
    if (value > INT32_MAX) return INT32_MAX;
    if (value < INT32_MIN) return INT32_MIN;
    return static_cast<std::int32_t>(value);
}

void WriteNumberElement(XMLLineWriter& writer, ConstData name, std::uint32_t value) {
    if (value == 0) return;
    writer.StartElementText(name);
    writer.WriteText(FormatUnsignedDecimal(value));
    writer.EndElement();
}

}  // namespace

void WriteActionResultStore(const ActionStore& actions, const ActionResultStore& results,
                            const std::set<ComputerID>& computers, XMLLineWriter& writer, StatusUpdater& status) {
    const ActionIDSet& actionIDs = actions.GetAllActionIDs();
    // Counts every result of the known actions, including composites and results of computers that
    // are not written. With 5 results of which one is composite, TotalRecordCount is 5 and at most
    // 4 "ar" elements follow; the handler uses the number only for its progress display.
    std::uint32_t count = 0;
    for (const auto& [id, entry] : results.GetResults())
        if (actionIDs.count(id)) count += static_cast<std::uint32_t>(entry.computers.size());
    if (count == 0) return;

    ProgressCounter progress(status);
    progress.Restart(count);
    status.SetStatus(LocalizeTextWithArgument("Writing out {x} actionresult records...", FormatUnsignedDecimal(count)));
    writer.StartElementText(
        "ActionResultsStore",
        {{"SequenceNumber", NumeralFormatter::NumeralFormatterInt64(results.GetSequenceNumber()).GetData().ToString()},
         {"TotalRecordCount", FormatUnsignedDecimal(count)}});
    for (const auto& [id, entry] : results.GetResults()) {
        if (!actionIDs.count(id)) continue;
        writer.StartElementText("Action", {{"ID", FormatUnsignedDecimal(id)}});
        for (const auto& [computer, result] : entry.computers) {
            if (computers.count(computer) && !result->IsComposite()) {
                writer.StartElementText("ar", {{"cid", FormatUnsignedDecimal(computer)}});
                WriteNumberElement(writer, "s",
                                   static_cast<std::uint32_t>(static_cast<std::int32_t>(result->GetState())));
                WriteNumberElement(writer, "tc", result->GetTryCount());
                WriteNumberElement(writer, "rc", result->GetRetryCount());
                WriteNumberElement(writer, "ln", result->GetLineNumber());
                writer.EndElement();
            }
            // Steps for results left out as well, so the counter reaches the total it was started
            // with.
            progress.Step();
        }
        writer.EndElement();
    }
    writer.EndElement();
}

// progress_ is built on status_ and so relies on status_ being declared before it in the class.
ActionResultStoreXMLHandler::ActionResultStoreXMLHandler(const ActionStore& actions, ActionResultStore& results,
                                                         StatusUpdater& status)
    : actions_(actions), results_(results), status_(status, 1001, 1250), progress_(status_) {
    batch_.reserve(batchLimit_);
}

// Pushes exactly one state per element, which EndElement takes off again. Anything unexpected is
// pushed as Skipped, and the children of a skipped element are skipped too, so a subtree that is
// not understood passes without effect.
void ActionResultStoreXMLHandler::StartElement(ConstData name, const XMLAttributeList& attributes) {
    const std::string_view element = name.view();
    int next = Skipped;
    switch (states_.back()) {
        case Outside: {
            batch_.clear();
            batch_.reserve(batchLimit_);
            batchCount_ = 0;
            total_ = 10000;
            bool hasSequence = false;
            for (const XMLAttribute& attribute : attributes) {
                if (attribute.name == "SequenceNumber") {
                    sequence_ = ParseUInt64Numeral(attribute.value);
                    hasSequence = true;
                } else if (attribute.name == "TotalRecordCount") {
                    total_ = ParseUInt32Numeral(attribute.value);
                }
            }
            // Without a sequence number the whole section is skipped: the store could not tell
            // which rows a refresh still has to bring.
            if (hasSequence) {
                progress_.Restart(total_);
                status_.SetStatus(LocalizeTextWithArgument("Importing action results ({x} records)...",
                                                           FormatUnsignedDecimal(total_)));
                next = Section;
            }
            break;
        }
        case Section:
            if (element == "Action") {
                for (const XMLAttribute& attribute : attributes)
                    if (attribute.name == "ID") {
                        action_ = ParseUInt32Numeral(attribute.value);
                        // Results of an action the action store does not hold, or of a management
                        // rights action, are left out with everything below them. The action store
                        // must therefore be filled before this section is read.
                        if (actions_.HasAction(action_) &&
                            actions_.GetAction(action_).GetKind() != ActionKind::ManagementRights)
                            next = InAction;
                        break;
                    }
            }
            break;
        case InAction:
            if (element == "ar") {
                for (const XMLAttribute& attribute : attributes)
                    if (attribute.name == "cid") {
                        computer_ = ParseUInt32Numeral(attribute.value);
                        next = InResult;
                        break;
                    }
                // Without this, a result with no "tc" child would take over the try count of the
                // result before it.
                for (std::string& text : texts_) text.clear();
                progress_.Step();
            }
            break;
        case InResult:
            if (element == "s")
                next = InState;
            else if (element == "tc")
                next = InTryCount;
            else if (element == "rc")
                next = InRetryCount;
            else if (element == "ln")
                next = InLineNumber;
            else if (element == "st")
                next = InStartTime;
            else if (element == "et")
                next = InEndTime;
            // Start and end times have states of their own, but Characters keeps no text for them,
            // so they do not reach the row.
            break;
        default: break;
    }
    states_.push_back(next);
}

void ActionResultStoreXMLHandler::Characters(ConstData text) {
    const int state = states_.back();
    // Appended because a parser may deliver one text in pieces: "12" and then "3" give 123. The
    // index follows the order of the states, so "s" is 0, "tc" 1, "rc" 2 and "ln" 3.
    if (state >= InState && state <= InLineNumber) texts_[state - InState].append(text.begin, text.size());
}

void ActionResultStoreXMLHandler::EndElement(ConstData) {
    const int state = states_.back();
    if (state == InResult) {
        ActionResultRefreshRow row;
        row.action = action_;
        row.computer = computer_;
        // The state is the first text but the fourth argument, after the try count, the retry
        // count and the line number.
        row.result = ActionResult(static_cast<std::uint16_t>(ReadLong(texts_[1])),
                                  static_cast<std::uint16_t>(ReadLong(texts_[2])),
                                  static_cast<std::uint8_t>(ReadLong(texts_[3])),
                                  static_cast<std::int8_t>(static_cast<std::uint32_t>(ReadLong(texts_[0]))), false);
        batch_.push_back(row);
        // Hands rows on during the reading so that the batch does not grow with the file; the
        // remainder goes in when the section ends.
        if (++batchCount_ > batchLimit_) {
            results_.ProcessResultRefreshProgress(batch_);
            batch_.clear();
            batchCount_ = 0;
        }
    } else if (state == Section) {
        results_.ProcessResultRefreshProgress(batch_);
        // Set after the last rows, so a section that breaks off leaves the old number and the next
        // refresh reads from there. Completion is not called here, so the groups noted by the
        // batches wait for the first refresh.
        results_.SetSequenceNumber(static_cast<std::int64_t>(sequence_));
        batch_.clear();
    }
    // The Outside state at the bottom is never taken off, so back() always has an element to
    // return.
    if (states_.size() > 1) states_.pop_back();
}
