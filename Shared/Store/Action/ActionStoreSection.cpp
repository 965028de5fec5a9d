#include "Store/Action/ActionStoreSection.h"

#include "Sharewell/Base/Numerals.h"
#include "Sharewell/Format/LocalizedTexts.h"
#include "Sharewell/Log/RequirementCheck.h"
#include "Sharewell/Pipeline/UTF8Text.h"
#include "Sharewell/Time/TimeParser.h"
#include "Sharewell/Time/TimeText.h"
#include "Sharewell/Time/XMLTime.h"
#include "Sharewell/XML/XMLWriter.h"
#include "Store/ActionPreset/XMLElementValues.h"

namespace {

void WritePlain(XMLWriter& writer, ConstData name, ConstData text) {
    writer.StartElement(name);
    writer.WriteText(text);
    writer.EndElement();
}

void WriteNameChild(XMLWriter& writer, ConstData element, const std::string& name) {
    writer.StartElement(element);
    WriteXMLElementValue(writer, "name", name);
    writer.EndElement();
}

std::string ChildName(const XMLNode& element) {
    std::string name;
    ReadXMLChildValues(element, "name", name);
    return name;
}

template <typename Apply>
void EachChild(const XMLNode& parent, ConstData name, Apply apply) {
    for (const auto& child : parent.GetChildren())
        if (child->NameIs(name)) apply(*child);
}

void WriteInterval(XMLWriter& writer, ConstData name, const OptionalIntervalChoice& choice) {
    if (choice) WritePlain(writer, name, FormatTimeIntervalAsXMLDuration(IntervalChoiceToDuration(*choice)));
}

OptionalIntervalChoice ReadInterval(const XMLNode& parent, ConstData name) {
    OptionalIntervalChoice choice;
    EachChild(parent, name, [&](const XMLNode& child) {
        choice = DurationToIntervalChoice(ParseXMLDurationToTimeInterval(child.GetText()));
    });
    return choice;
}

void WritePairs(XMLWriter& writer, ConstData name, const std::map<std::string, std::string>& pairs) {
    for (const auto& [first, second] : pairs) {
        writer.StartElement(name);
        WriteXMLElementValue(writer, "First", first);
        WriteXMLElementValue(writer, "Second", second);
        writer.EndElement();
    }
}

// Map elements insert, keeping an existing key's first value.
void ReadPairs(const XMLNode& parent, ConstData name, std::map<std::string, std::string>& pairs) {
    EachChild(parent, name, [&](const XMLNode& child) {
        std::string first, second;
        ReadXMLChildValues(child, "First", first);
        ReadXMLChildValues(child, "Second", second);
        pairs.emplace(std::move(first), std::move(second));
    });
}

void WriteIDs(XMLWriter& writer, ConstData name, const std::set<ActionID>& ids) {
    for (ActionID id : ids) WriteXMLElementValue(writer, name, static_cast<std::uint32_t>(id));
}

void ReadIDs(const XMLNode& parent, ConstData name, std::set<ActionID>& ids) {
    EachChild(parent, name, [&](const XMLNode& child) { ids.insert(ParseUInt32Numeral(child.GetText())); });
}

}  // namespace

class ActionRecordXML {
public:
    static void Write(XMLWriter& writer, const Action& a) {
        writer.StartElement("ac");

        writer.StartElement("tf");
        a.targeting_.WriteCache(writer);
        writer.EndElement();

        const SMIMEFields& smime = a.smime_;
        writer.StartElement("if");
        WriteXMLElementValue(writer, "hi", smime.HasIssuer());
        WriteNameChild(writer, "iss", smime.GetIssuer());
        WriteXMLElementValue(writer, "hti", smime.HasTimeIssued());
        WritePlain(writer, "ti", FormatZonedTime(smime.GetTimeIssued()));
        WriteXMLElementValue(writer, "ios", smime.IsOperatorSite());
        WriteXMLElementValue(writer, "ics", smime.IsCustomSite());
        writer.StartElement("csn");
        WriteXMLElementValue(writer, "name", smime.GetCustomSiteName().GetName());
        WriteXMLElementValue(writer, "tag", smime.GetCustomSiteName().GetDecoratedName());
        writer.EndElement();
        writer.EndElement();

        writer.StartElement("sf");
        WriteXMLElementValue(writer, "smime", smime.GetSMIME());
        WriteXMLElementValue(writer, "tfhash", smime.GetTextFieldsHash());
        WriteXMLElementValue(writer, "metfhash", smime.GetTextFieldsHashWithRawXML());
        writer.EndElement();

        WriteXMLElementValue(writer, "aid", static_cast<std::uint32_t>(a.id_));
        WriteXMLElementValue(writer, "aname", a.name_);
        WriteXMLElementValue(writer, "atype", a.kind_);
        WriteXMLElementValue(writer, "apid", a.parentID_);
        if (a.stopTime_) WritePlain(writer, "ast", FormatZonedTime(ZonedTime::FromInstant(*a.stopTime_, 0)));
        if (a.stopUser_) WriteNameChild(writer, "asu", *a.stopUser_);
        WritePlain(writer, "manyv", FormatManyVersion(a.version_));
        WriteXMLElementValue(writer, "asfrel", a.relevance_);
        WriteXMLElementValue(writer, "awrel", a.whoseRelevance_);
        WriteXMLElementValue(writer, "sfi", a.sourcePatchelID_);
        WriteXMLElementValue(writer, "sfn", a.sourcePatchelName_);
        WriteXMLElementValue(writer, "ssn", a.sourceSiteName_);
        WriteXMLElementValue(writer, "ssu", a.sourceSiteURL_);
        WriteXMLElementValue(writer, "set", a.settings_);
        if (a.settings_) {
            const ActionSettings& s = *a.settings_;
            WriteInterval(writer, "preActionPostponementInterval", s.GetPreActionPostponementInterval());
            WriteInterval(writer, "preActionTimeoutInterval", s.GetPreActionTimeoutInterval());
            WriteInterval(writer, "postActionPostponementInterval", s.GetPostActionPostponementInterval());
            WriteInterval(writer, "postActionTimeoutInterval", s.GetPostActionTimeoutInterval());
        }
        WriteXMLElementValue(writer, "sc", a.successCriteria_);
        WriteXMLElementValue(writer, "tas", a.actionScript_);
        WritePairs(writer, "ap", a.parameters_);
        WriteXMLElementValue(writer, "isurg", a.urgent_);
        WriteXMLElementValue(writer, "lockexempt", a.lockingExempt_);
        WriteXMLElementValue(writer, "svf", a.signatureVerified_);
        WriteXMLElementValue(writer, "hsfi", a.hasSourcePatchelID_);
        WriteXMLElementValue(writer, "iir", a.includeInRelevance_);
        WriteXMLElementValue(writer, "issac", a.isLock_);
        WriteIDs(writer, "ma", a.startEndMiddleActions_);
        WriteIDs(writer, "ad", a.dependencies_);
        if (a.dateRange_) {
            writer.StartElement("dr");
            WriteXMLElementValue(writer, "First", a.dateRange_->first);
            WriteXMLElementValue(writer, "Second", a.dateRange_->second);
            writer.EndElement();
        }
        if (a.expirationTime_) WritePlain(writer, "et", FormatZonedTime(*a.expirationTime_));
        writer.EndElement();
    }

    static void Read(const XMLNode& ac, Action& a) {
        EachChild(ac, "tf", [&](const XMLNode& tf) { a.targeting_.ReadCache(tf); });

        ZonedTime issueTime;
        EachChild(ac, "if", [&](const XMLNode& issuing) {
            bool hasIssuer = false, hasTime = false, operatorSite = false, customSite = false;
            ReadXMLChildValues(issuing, "hi", hasIssuer);
            ReadXMLChildValues(issuing, "hti", hasTime);
            ReadXMLChildValues(issuing, "ios", operatorSite);
            ReadXMLChildValues(issuing, "ics", customSite);
            if (hasIssuer) EachChild(issuing, "iss", [&](const XMLNode& iss) { a.smime_.SetIssuer(ChildName(iss)); });
            EachChild(issuing, "ti", [&](const XMLNode& ti) { issueTime = ParseZonedTime(ti.GetText()); });
            if (hasTime) a.smime_.SetTimeIssued(issueTime);
            if (operatorSite) a.smime_.SetIsOperatorSite(true);
            if (customSite)
                EachChild(issuing, "csn",
                          [&](const XMLNode& csn) { a.smime_.SetCustomSiteName(CustomSiteName(ChildName(csn))); });
        });
        EachChild(ac, "sf", [&](const XMLNode& sf) {
            CompressedCString signedText;
            std::string plainHash, rawHash;
            ReadXMLChildValues(sf, "smime", signedText);
            ReadXMLChildValues(sf, "tfhash", plainHash);
            ReadXMLChildValues(sf, "metfhash", rawHash);
            if (!signedText.IsEmpty()) a.smime_.SetSignedText(signedText.GetText());
            a.smime_.SetTextFieldsHashes(std::move(plainHash), std::move(rawHash));
        });

        std::uint32_t id = a.id_;
        ReadXMLChildValues(ac, "aid", id);
        a.id_ = id;
        ReadXMLChildValues(ac, "aname", a.name_);
        ReadXMLChildValues(ac, "atype", a.kind_);
        ReadXMLChildValues(ac, "apid", a.parentID_);
        EachChild(ac, "ast",
                  [&](const XMLNode& ast) { a.stopTime_ = Instant::FromZonedTime(ParseZonedTime(ast.GetText())); });
        EachChild(ac, "asu", [&](const XMLNode& asu) { a.stopUser_ = ChildName(asu); });
        EachChild(ac, "manyv", [&](const XMLNode& version) { a.version_ = ParseManyVersion(version.GetText()); });
        ReadXMLChildValues(ac, "asfrel", a.relevance_);
        ReadXMLChildValues(ac, "awrel", a.whoseRelevance_);
        ReadXMLChildValues(ac, "sfi", a.sourcePatchelID_);
        ReadXMLChildValues(ac, "sfn", a.sourcePatchelName_);
        ReadXMLChildValues(ac, "ssn", a.sourceSiteName_);
        ReadXMLChildValues(ac, "ssu", a.sourceSiteURL_);
        a.settings_.reset();
        ReadXMLChildValues(ac, "set", a.settings_);
        if (a.settings_) {
            ActionSettingsValues& v = a.settings_->MutableValues();
            v.PreActionPostponementInterval = ReadInterval(ac, "preActionPostponementInterval");
            v.PreActionTimeoutInterval = ReadInterval(ac, "preActionTimeoutInterval");
            v.PostActionPostponementInterval = ReadInterval(ac, "postActionPostponementInterval");
            v.PostActionTimeoutInterval = ReadInterval(ac, "postActionTimeoutInterval");
            v.BaseTime = issueTime;
        }
        ReadXMLChildValues(ac, "sc", a.successCriteria_);
        ReadXMLChildValues(ac, "tas", a.actionScript_);
        ReadCompatibility(ac, a);
        ReadXMLChildValues(ac, "lockexempt", a.lockingExempt_);
        // The file's "svf" is not trusted: the next refresh checks the
        // signature again.
        a.signatureVerified_ = false;
        ReadXMLChildValues(ac, "hsfi", a.hasSourcePatchelID_);
        ReadXMLChildValues(ac, "iir", a.includeInRelevance_);
        ReadXMLChildValues(ac, "issac", a.isLock_);
        EachChild(ac, "dr", [&](const XMLNode& dr) {
            std::pair<Date, Date> range;
            ReadXMLChildValues(dr, "First", range.first);
            ReadXMLChildValues(dr, "Second", range.second);
            a.dateRange_ = range;
        });
        EachChild(ac, "et", [&](const XMLNode& et) { a.expirationTime_ = ParseZonedTime(et.GetText()); });
    }

    // "isurg", "ma", "ad" and "ap": inside "ac" and, in older files, directly
    // under "SingleAction".
    static void ReadCompatibility(const XMLNode& parent, Action& a) {
        ReadXMLChildValues(parent, "isurg", a.urgent_);
        ReadIDs(parent, "ma", a.startEndMiddleActions_);
        ReadIDs(parent, "ad", a.dependencies_);
        ReadPairs(parent, "ap", a.parameters_);
    }

    static void ReadOlderKindFlags(const XMLNode& single, Action& a) {
        static constexpr std::pair<const char*, std::int32_t> kFlags[] = {
            {"isea", ActionKind::GroupStart},       {"icga", ActionKind::ComputerGroup},
            {"imra", ActionKind::ManagementRights}, {"imagm", ActionKind::GroupMember},
            {"pre", ActionKind::PreGroup},          {"post", ActionKind::PostGroup},
        };
        for (const auto& [name, kind] : kFlags) {
            if (single.FindChild(name) == nullptr) continue;
            bool set = false;
            ReadXMLChildValues(single, name, set);
            if (set) a.kind_ = kind;
        }
    }

    static void WriteSingle(XMLWriter& writer, const SingleAction& action) {
        writer.StartElement("SingleAction");
        Write(writer, action);
        WriteNameChild(writer, "mru", action.managementRightsUser_);
        WritePairs(writer, "mra", action.managementRights_);
        writer.EndElement();
    }

    static SingleAction ReadSingle(const XMLNode& single) {
        SingleAction action;
        EachChild(single, "ac", [&](const XMLNode& ac) { Read(ac, action); });
        EachChild(single, "mru", [&](const XMLNode& mru) { action.managementRightsUser_ = ChildName(mru); });
        ReadPairs(single, "mra", action.managementRights_);
        ReadCompatibility(single, action);
        ReadOlderKindFlags(single, action);
        return action;
    }
};

void WriteActionStore(const ActionStore& store, XMLWriter& writer, StatusUpdater& status) {
    const std::size_t count = store.GetAllActionIDs().size();
    if (count == 0) return;
    ProgressCounter progress(status);
    progress.Restart(count);
    status.SetStatus(LocalizeTextWithArgument("Writing out {x} action records...", FormatUnsignedDecimal(count)));
    writer.StartElement("ActionStore");
    writer.WriteAttributeText("SequenceNumber", FormatUnsignedDecimal(store.GetSequenceNumber()));
    writer.WriteAttributeText("TotalRecordCount", FormatUnsignedDecimal(count));
    for (const auto& [id, action] : store.GetSingleActions()) {
        ActionRecordXML::WriteSingle(writer, action);
        progress.Step();
    }
    for (const auto& [id, group] : store.GetMultipleActionGroups()) {
        writer.StartElement("MultipleActionGroup");
        ActionRecordXML::Write(writer, group);
        writer.EndElement();
        progress.Step();
    }
    writer.EndElement();
}

ActionStoreXMLHandler::ActionStoreXMLHandler(ActionStore& store, StatusUpdater& status)
    : store_(store), singles_(100), groups_(100), status_(status, 501, 1000), progress_(status_) {}

void ActionStoreXMLHandler::StartElement(ConstData name, const XMLAttributeList& attributes) {
    if (name.view() == "ActionStore") {
        std::uint32_t total = 0;
        for (const XMLAttribute& attribute : attributes) {
            if (attribute.name == "SequenceNumber") sequence_ = ParseUInt64Numeral(attribute.value);
            if (attribute.name == "TotalRecordCount") total = ParseUInt32Numeral(attribute.value);
        }
        progress_.Restart(total);
        status_.SetStatus(LocalizeTextWithArgument("Importing actions ({x} records)...", FormatUnsignedDecimal(total)));
        return;
    }
    auto node = std::make_unique<XMLNode>(name, attributes);
    if (stack_.empty()) {
        root_ = std::move(node);
        stack_.push_back(root_.get());
    } else {
        stack_.push_back(&stack_.back()->AddChild(std::move(node)));
    }
}

void ActionStoreXMLHandler::Characters(ConstData text) {
    if (!stack_.empty()) stack_.back()->AppendText(text);
}

void ActionStoreXMLHandler::EndElement(ConstData name) {
    if (name.view() == "ActionStore") {
        store_.ProcessCacheFileRecords(singles_, groups_, sequence_);
        return;
    }
    if (!REQUIREMENT(!stack_.empty())) return;
    stack_.pop_back();
    if (!stack_.empty()) return;
    if (name.view() == "SingleAction") {
        SingleAction action = ActionRecordXML::ReadSingle(*root_);
        singles_.emplace(action.GetID(), std::move(action));
        progress_.Step();
    } else if (name.view() == "MultipleActionGroup") {
        MultipleActionGroup group;
        EachChild(*root_, "ac", [&](const XMLNode& ac) { ActionRecordXML::Read(ac, group); });
        groups_.emplace(group.GetID(), std::move(group));
        progress_.Step();
    }
}
