/*
 * Writes the results held by a PatchelResultTimeStore as XML and reads them back into a store.
 * Writing passes over the columns twice, first to count the rows for the opening tag and then to
 * write them. Reading is a state machine: StartElement pushes one kind per element onto kinds_,
 * Characters gathers the text of the field on top, and EndElement pops it and turns a finished
 * result into a row. Rows collect in batch_ and reach the store through ApplyBatch; the sequence
 * number is set only after the last batch.
 */
#include "WebReports/Data/Sessions/PatchelResultTimeSection.h"

#include <cstdio>
#include <map>
#include <string>

#include "Sharewell/Base/Numerals.h"

namespace {

constexpr char kSectionName[] = "PatchelResultTimeStore";

void WriteTextElement(XMLLineWriter& writer, const char* name, const std::string& text) {
    writer.StartElementText(ConstData(name));
    writer.WriteText(ConstData(text));
    writer.EndElement();
}

// A time of 0 leaves its element out; on reading, the text of the missing element stays empty and
// TimeOrZero gives 0 back.
void WriteTime(XMLLineWriter& writer, const char* name, std::int32_t seconds) {
    if (seconds != 0) WriteTextElement(writer, name, std::to_string(seconds));
}

// Works from the right, so an insertion does not shift the places still to come: 1234567 takes a
// comma at position 4, giving 1234,567, then at 1, giving 1,234,567. Up to three digits the loop
// does not run.
std::string WithThousands(std::uint64_t value) {
    std::string digits = std::to_string(value);
    for (int position = static_cast<int>(digits.size()) - 3; position > 0; position -= 3)
        digits.insert(static_cast<std::size_t>(position), ",");
    return digits;
}

std::int32_t TimeOrZero(const std::string& text) {
    return text.empty() ? 0 : static_cast<std::int32_t>(ParseUInt32Numeral(ConstData(text)));
}

}  // namespace

// Both functions hold a reference to the site store, which must therefore outlive the lookup and
// its copies.
SiteNameLookup SiteNameLookup::ForSiteStore(const VNTSiteStore& sites) {
    SiteNameLookup lookup;
    lookup.nameOfSite = [&sites](SiteID site) -> std::optional<std::string> {
        if (!sites.HasSite(site)) return std::nullopt;
        return sites.GetSite(site).GetDatabaseSiteName();
    };
    // A linear search through the sites. The reader runs it once for a Patchel's Site attribute,
    // not once per result.
    lookup.siteOfName = [&sites](const std::string& name) -> std::optional<SiteID> {
        for (const auto& [id, record] : sites.GetSiteMap())
            if (record.GetDatabaseSiteName() == name) return id;
        return std::nullopt;
    };
    return lookup;
}

void WritePatchelResultTimeSection(const PatchelResultTimeStore& store, const SiteNameLookup& sites,
                                   XMLLineWriter& writer) {
    // Remembers each site's name for both passes. An unknown site is remembered as nullopt, so the
    // count and the rows leave out the same Patchels. The references nameOf returns stay valid
    // while the map grows, because std::map does not move its elements.
    std::map<SiteID, std::optional<std::string>> names;
    const auto nameOf = [&](SiteID site) -> const std::optional<std::string>& {
        auto found = names.find(site);
        if (found == names.end()) found = names.emplace(site, sites.nameOfSite(site)).first;
        return found->second;
    };
    std::uint64_t count = 0;
    for (std::size_t column = 0; column < store.GetColumnCount(); ++column) {
        const PatchelResultColumn& results = store.GetColumn(static_cast<PatchelResultTimeStore::ColumnNumber>(column));
        if (nameOf(results.GetPatchel().Site)) count += results.Size();
    }
    if (count == 0) return;
    writer.StartElementText(ConstData(kSectionName),
                            {{"SequenceNumber", std::to_string(static_cast<std::int64_t>(store.GetSequenceNumber()))},
                             {"TotalRecordCount", std::to_string(count)}});
    for (std::size_t column = 0; column < store.GetColumnCount(); ++column) {
        const PatchelResultColumn& results = store.GetColumn(static_cast<PatchelResultTimeStore::ColumnNumber>(column));
        const VNTPatchelID& patchel = results.GetPatchel();
        const std::optional<std::string>& siteName = nameOf(patchel.Site);
        if (!siteName) continue;
        writer.StartElementText(ConstData("Patchel"),
                                {{"ID", std::to_string(static_cast<std::uint32_t>(patchel.ID))}, {"Site", *siteName}});
        for (const StoredPatchelResult& result : results.GetResults()) {
            writer.StartElementText(ConstData("pr"));
            WriteTextElement(writer, "cid", std::to_string(store.GetComputerOfIndex(result.GetComputerIndex())));
            WriteTextElement(writer, "IsRelevant", result.IsRelevant() ? "1" : "0");
            WriteTime(writer, "FirstRelevant", result.FirstRelevant);
            WriteTime(writer, "LastRelevant", result.LastRelevant);
            WriteTime(writer, "LastNonRelevant", result.LastNonRelevant);
            writer.EndElement();
        }
        writer.EndElement();
    }
    writer.EndElement();
}

// progress_ is built from status_, so status_ must stay declared before it in the class: members
// are initialised in declaration order.
PatchelResultTimeStoreXMLHandler::PatchelResultTimeStoreXMLHandler(PatchelResultTimeStore& store, StatusUpdater& status,
                                                                   SiteNameLookup sites)
    : store_(store), status_(status, 501, 750), progress_(status_), sites_(std::move(sites)) {}

void PatchelResultTimeStoreXMLHandler::StartElement(ConstData name, const XMLAttributeList& attributes) {
    const std::string element(name.begin, name.end);
    switch (kinds_.back()) {
        case Outside: {
            batch_.clear();
            batch_.reserve(kBatchLimit);
            total_ = 10000;
            // The section is recognised by its SequenceNumber attribute, not by its element name.
            // Without one it is Ignored together with everything inside it, since elements under
            // Ignored reach the default case.
            bool valid = false;
            for (const XMLAttribute& attribute : attributes) {
                if (attribute.name == "SequenceNumber") {
                    sequence_ = ParseUInt64Numeral(ConstData(attribute.value));
                    valid = true;
                } else if (attribute.name == "TotalRecordCount") {
                    total_ = ParseUInt32Numeral(ConstData(attribute.value));
                }
            }
            if (!valid) {
                kinds_.push_back(Ignored);
                return;
            }
            progress_.SetTotal(total_);
            status_.SetStatus("Importing patchel results (" + WithThousands(total_) + " records)...");
            kinds_.push_back(Section);
            return;
        }
        case Section: {
            if (element != "Patchel") {
                kinds_.push_back(Ignored);
                return;
            }
            bool haveID = false;
            bool haveSite = false;
            VNTPatchelID patchel;
            for (const XMLAttribute& attribute : attributes) {
                if (attribute.name == "ID") {
                    patchel.ID = static_cast<std::int32_t>(ParseUInt32Numeral(ConstData(attribute.value)));
                    haveID = true;
                } else if (attribute.name == "SiteID") {
                    patchel.Site = static_cast<SiteID>(ParseUInt32Numeral(ConstData(attribute.value)));
                    haveSite = true;
                } else if (attribute.name == "Site") {
                    if (const std::optional<SiteID> site = sites_.siteOfName(attribute.value)) {
                        patchel.Site = *site;
                        haveSite = true;
                    }
                }
            }
            // If the only site given is a name the lookup does not know, haveSite stays false and
            // the Patchel is skipped with all its results.
            if (!haveID || !haveSite) {
                kinds_.push_back(Ignored);
                return;
            }
            current_ = patchel;
            kinds_.push_back(Patchel);
            return;
        }
        case Patchel:
            if (element != "pr") {
                kinds_.push_back(Ignored);
                return;
            }
            // Zero times have no element, so these slots must be emptied for each result;
            // otherwise a time of the previous row would carry over into this one.
            for (int i = 1; i < 5; ++i) texts_[i].clear();
            kinds_.push_back(Result);
            return;
        case Result:
            if (element == "cid") {
                texts_[0].clear();
                progress_.Step();
                kinds_.push_back(CID);
            } else if (element == "IsRelevant") {
                kinds_.push_back(Relevant);
            } else if (element == "FirstRelevant") {
                kinds_.push_back(FirstRelevant);
            } else if (element == "LastRelevant") {
                kinds_.push_back(LastRelevant);
            } else if (element == "LastNonRelevant") {
                kinds_.push_back(LastNonRelevant);
            } else {
                kinds_.push_back(Ignored);
            }
            return;
        default: kinds_.push_back(Ignored); return;
    }
}

// A parser may deliver one text in several pieces, so they are appended. The field kinds follow
// one another in Kind, which makes the difference the slot: FirstRelevant is 6 and CID is 4, so
// its text goes to texts_[2].
void PatchelResultTimeStoreXMLHandler::Characters(ConstData text) {
    const Kind kind = kinds_.back();
    if (kind >= CID && kind <= LastNonRelevant) texts_[kind - CID].append(text.begin, text.end);
}

void PatchelResultTimeStoreXMLHandler::ApplyBatch() {
    store_.ProcessProgress(batch_);
    batch_.clear();
}

void PatchelResultTimeStoreXMLHandler::EndElement(ConstData) {
    // Outside must stay at the bottom of the stack, because StartElement and Characters read
    // kinds_.back() without a check.
    if (kinds_.size() <= 1) return;  // an end tag without its start
    const Kind kind = kinds_.back();
    kinds_.pop_back();
    if (kind == Section) {
        ApplyBatch();
        store_.SetSequenceNumber(sequence_);
    } else if (kind == Result) {
        PatchelResultTimeRow row;
        row.Patchel = current_;
        row.Computer = ParseUInt32Numeral(ConstData(texts_[0]));
        std::uint32_t relevant = 0;
        // A relevance that cannot be parsed counts as not relevant and the row is kept. The same
        // exception from the computer ID or a time is not caught here.
        try {
            relevant = ParseUInt32Numeral(ConstData(texts_[1]));
        } catch (const DebuggableException&) {
            relevant = 0;
        }
        row.Result.IsRelevant = relevant == 1 ? 1 : 0;
        row.Result.FirstRelevant = TimeOrZero(texts_[2]);
        row.Result.LastRelevant = TimeOrZero(texts_[3]);
        row.Result.LastNonRelevant = TimeOrZero(texts_[4]);
        batch_.push_back(row);
        if (batch_.size() > kBatchLimit) ApplyBatch();
    }
}
