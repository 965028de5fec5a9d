/*
 * Gathers the headers and bodies of one digest file into a single record and writes it to the
 * database each time a Patchel is complete. A Patchel is complete at the end of a leaf outside
 * multipart/related, or at the end of the multipart/related itself. The record, id, type text and
 * field limit flag are shared by the callbacks and cleared after each Patchel, whether it was
 * written or skipped. Relevance of enclosing digests is kept apart on a stack, so it outlasts that
 * clearing.
 */
#include "SiteLoader/Digest/SiteLoaderDigestReceiver.h"

#include <cstring>
#include <new>
#include <string_view>

#include "Database/Queries/Objects/ObjectVersions.h"
#include "Sharewell/Base/DescribeCurrentException.h"
#include "Sharewell/Log/LogStream.h"
#include "Sharewell/MIME/ParseMIMEMessage.h"
#include "Sharewell/Pipeline/NullReceivers.h"
#include "Store/Patchel/VNTPatchel.h"

namespace {

// Add numbers repeated headers, so two x-relevant-when values are both kept; Set replaces, so of
// two subjects the last one stays. The last three routes lead to receivers of their own.
enum class HeaderRoute { Add, Set, Ignore, ContentType, PatchelID, PatchelType };

// The field is read for Add and Set only and must not be null there, since Route makes a
// std::string of it.
struct HeaderRule {
    std::string_view header;
    HeaderRoute route;
    const char* field;
};

// Header names arrive in lower case; anything not listed is added as
// "MIME_" and its name.
constexpr HeaderRule kHeaderRules[] = {
    {"content-id", HeaderRoute::Add, "content-id"},
    {"content-type", HeaderRoute::ContentType, nullptr},
    {"date", HeaderRoute::Ignore, nullptr},
    {"mime-version", HeaderRoute::Ignore, nullptr},
    {"organization", HeaderRoute::Ignore, nullptr},
    {"subject", HeaderRoute::Set, "Name"},
    {"x-relevant-when", HeaderRoute::Add, "Relevance"},
    {"x-patchel-id", HeaderRoute::PatchelID, nullptr},
    {"x-patchel-category", HeaderRoute::Set, "Category"},
    {"x-patchel-source", HeaderRoute::Set, "Source"},
    {"x-patchel-source-id", HeaderRoute::Set, "Source ID"},
    {"x-patchel-source-release-date", HeaderRoute::Set, "Source Release Date"},
    {"x-patchel-source-severity", HeaderRoute::Set, "Source Severity"},
    {"x-patchel-target", HeaderRoute::Set, "Target"},
    {"x-patchel-default-action", HeaderRoute::Set, "Default Action"},
    {"x-patchel-download-size", HeaderRoute::Set, "Download Size"},
    {"x-patchel-type", HeaderRoute::PatchelType, nullptr},
    {"x-relevance-evaluation-period", HeaderRoute::Set, "Delay"},
    {"x-relevance-child-evaluation-period", HeaderRoute::Set, "ChildDelay"},
    {"actionsettings", HeaderRoute::Add, "ActionSettings"},
    {"successcriteria", HeaderRoute::Add, "SuccessCriteria"},
    {"componentsxml", HeaderRoute::Set, "ComponentsXML"},
};

// The most fields one Patchel may carry (headers, actions and the link texts
// of its message together). Every field costs memory here, a look at the
// fields before it when it is numbered, and time at every read of the
// Patchel in the reports; real content carries a few dozen.
constexpr std::size_t kMaximumPatchelFields = 4096;

// The result points into the given text, which must outlive its use. Without a NUL it covers the
// full length.
ConstData TextBeforeNul(const std::string& text) { return ConstData(text.data(), ::strnlen(text.data(), text.size())); }

}  // namespace

// Has to come before the value arrives, as End writes to whatever was bound last. With "MIME_" in
// front 27 characters of a header name remain; longer names that differ only after that share one
// field name and are told apart by occurrence number.
void FieldReceiver::Bind(DatabaseObject& record, const std::string& name, bool replace) {
    record_ = &record;
    name_ = name.substr(0, kMaximumFieldNameLength);
    replace_ = replace;
}

void FieldReceiver::End() {
    if (replace_)
        record_->SetField(name_, TextBeforeNul(text_));
    else
        record_->AppendField(name_, TextBeforeNul(text_));
}

// A repeated id header starts over here and End sets the outcome anew, so the last one decides,
// even when it is bad and the first was good.
void SiteLoaderDigestReceiver::PatchelIDReceiver::Begin() {
    IntegerMaker::SetTarget(id);
    IntegerMaker::Begin();
}

// The base class has to finish first, as its verdict is read next. "12a" and an empty value give
// id 0 and not valid, but "0" gives id 0 and valid, so callers must ask valid and not compare the
// id.
void SiteLoaderDigestReceiver::PatchelIDReceiver::End() {
    IntegerMaker::End();
    valid = SawDigit() && !IsBad();
    if (!valid) id = 0;
}

// The connection and the stop flag are held by reference and must outlive the receiver.
SiteLoaderDigestReceiver::SiteLoaderDigestReceiver(std::string digestFileName, std::string siteName,
                                                   DatabaseConnection& connection, const std::atomic<bool>& stopFlag,
                                                   FileLocation siteDataFolder)
    : digestFileName_(std::move(digestFileName)),
      siteName_(std::move(siteName)),
      connection_(connection),
      stop_(stopFlag),
      folder_(std::move(siteDataFolder)) {}

// The record and the id are left alone here, because the parts of a multipart/related add to the
// Patchel whose headers came before them.
void SiteLoaderDigestReceiver::BeginMessage(std::uint64_t) {
    contentType_.Reset(ContentTypeTextPlain);
    // An entity without a Content-Type of its own does not inherit the text
    // of the one before (an action part would otherwise carry the type of
    // the message part).
    contentTypeText_.clear();
}

DataReceiver& SiteLoaderDigestReceiver::GetFieldReceiver(std::uint64_t, ConstData name) {
    if (IsStopping()) return GetNullDataReceiver();
    return Route(name);
}

// The flag stays set until the record is cleared, so an overfull Patchel is skipped as a whole and
// not written with some fields dropped.
bool SiteLoaderDigestReceiver::HasRoomForAField() {
    if (record_.GetFields().size() >= kMaximumPatchelFields) tooManyFields_ = true;
    return !tooManyFields_;
}

// The returned receivers are members that are used again for later headers, so one value must be
// finished before the next header is routed.
DataReceiver& SiteLoaderDigestReceiver::Route(ConstData name) {
    const std::string_view header(name.begin, name.size());
    for (const HeaderRule& rule : kHeaderRules) {
        if (rule.header != header) continue;
        switch (rule.route) {
            case HeaderRoute::Add:
            case HeaderRoute::Set:
                // Set is held to the limit as well, although it may replace a field that is
                // already there.
                if (!HasRoomForAField()) return GetNullDataReceiver();
                field_.Bind(record_, rule.field, rule.route == HeaderRoute::Set);
                return field_;
            case HeaderRoute::Ignore: return GetNullDataReceiver();
            case HeaderRoute::ContentType:
                // The header is needed twice: as written, parameters included, for an action's
                // "ActionType", and parsed for the charset.
                text_.SetTarget(contentTypeText_);
                tee_.Attach(text_, contentType_);
                return tee_;
            case HeaderRoute::PatchelID: return id_;
            case HeaderRoute::PatchelType: text_.SetTarget(typeText_); return text_;
        }
    }
    if (!HasRoomForAField()) return GetNullDataReceiver();
    field_.Bind(record_, "MIME_" + std::string(header), false);
    return field_;
}

LineReceiver& SiteLoaderDigestReceiver::GetBodyReceiver(std::uint64_t) {
    if (IsStopping()) return GetNullLineReceiver();
    // A leaf on its own and the first leaf of a multipart/related hold the message; later leaves
    // are actions.
    if (!inRelated_ || firstPartPending_) {
        firstPartPending_ = false;
        record_.SetField("__DeclaredCharset", contentType_.GetCharset());
        body_.SetTarget(record_, folder_);
        // The line break goes between lines, not after the last: "a" and "b" become "a\nb".
        flattener_.Attach(ConstData("\n"), body_);
        return flattener_;
    }
    // One check stands for two fields. At 4095 fields it passes, and type and script bring the
    // record to 4097; the count in ImportPatchel catches that.
    if (!HasRoomForAField()) return GetNullLineReceiver();
    record_.AppendField("ActionType", ConstData(contentTypeText_));
    field_.Bind(record_, "ActionScript", false);
    flattener_.Attach(ConstData("\n"), field_);
    return flattener_;
}

void SiteLoaderDigestReceiver::EndMessage(std::uint64_t) {
    if (!inRelated_) ImportPatchel();
}

// The id is cleared for signed and message/rfc822 wrappers, so the entity inside must bring its
// own. It is kept for multipart/related, whose headers are those of the Patchel.
bool SiteLoaderDigestReceiver::BeginContainer(std::uint64_t, ContentTypeCode type) {
    if (IsStopping()) return false;
    switch (type) {
        case ContentTypeMultipartDigest: PushParentRelevance(); return true;
        case ContentTypeMultipartRelated:
            inRelated_ = true;
            firstPartPending_ = true;
            return true;
        case ContentTypeMultipartSigned:
        case ContentTypeMessageRFC822: id_.Clear(); return true;
        default: return false;
    }
}

void SiteLoaderDigestReceiver::EndContainer(std::uint64_t, ContentTypeCode type) {
    if (type == ContentTypeMultipartDigest) {
        PopParentRelevance();
    } else if (type == ContentTypeMultipartRelated) {
        ImportPatchel();
        inRelated_ = false;
        firstPartPending_ = false;
    }
}

MessageSplitterFactory& SiteLoaderDigestReceiver::GetSplitterFactory(ContentTypeCode type) {
    if (type == ContentTypeMultipartDigest || type == ContentTypeMultipartRelated) return digests_;
    if (type == ContentTypeMultipartSigned) return signatures_;
    return messages_;
}

// MIME makes message/rfc822 the default inside a digest, so a part that starts with an empty line
// holds a message whose headers follow.
ContentTypeCode SiteLoaderDigestReceiver::GetDefaultPartType(ContentTypeCode containerType) {
    return containerType == ContentTypeMultipartDigest ? ContentTypeMessageRFC822 : ContentTypeTextPlain;
}

void SiteLoaderDigestReceiver::Reset() {
    inRelated_ = false;
    id_.Clear();
    contentType_.Reset(ContentTypeTextPlain);
}

// An entry is pushed even when the digest has no relevance, so that each digest's end removes its
// own entry. Clearing the record keeps the digest's other headers out of its first Patchel.
void SiteLoaderDigestReceiver::PushParentRelevance() {
    std::vector<std::string> relevance;
    for (const DatabaseField& field : record_.GetFields()) {
        if (field.Name == "Relevance") relevance.push_back(field.Contents);
    }
    parentRelevance_.push_back(std::move(relevance));
    record_.Clear();
    tooManyFields_ = false;
    id_.Clear();
}

void SiteLoaderDigestReceiver::PopParentRelevance() {
    if (!parentRelevance_.empty()) parentRelevance_.pop_back();
}

void SiteLoaderDigestReceiver::FinishPatchel() {
    record_.Clear();
    tooManyFields_ = false;
    typeText_.clear();
    // The next Patchel must carry its own id header.
    id_.Clear();
}

// Runs the checks from cheap to costly: stop flag, id, type, field count, then a trial read. Each
// refusal goes through FinishPatchel, so nothing of a skipped Patchel reaches the next one.
void SiteLoaderDigestReceiver::ImportPatchel() {
    if (IsStopping()) {
        FinishPatchel();
        return;
    }
    if (!id_.valid) {
        LogStream("critical") << "Patchel ID is invalid! Skipping Patchel " << record_.Name;
        FinishPatchel();
        return;
    }
    if (!typeText_.empty()) {
        try {
            // Called for its exception only; the text is stored as the header spelled it.
            ParsePatchelKind(ConstData(typeText_));
        } catch (const UnknownPatchelType&) {
            LogStream("debug") << "Patchel #" << id_.id << " has an unknown x-patchel-type.  Skipping...";
            FinishPatchel();
            return;
        }
        record_.SetField("Patchel Type", ConstData(typeText_));
    }
    // The flag alone is not enough, since the pieces of a message are stored without asking for
    // room. Fields added further down are not counted.
    if (tooManyFields_ || record_.GetFields().size() > kMaximumPatchelFields) {
        LogStream("critical") << "Patchel #" << id_.id << " of the site " << siteName_ << " carries more than "
                              << kMaximumPatchelFields << " fields.  Skipping...";
        FinishPatchel();
        return;
    }
    LogStream("debug") << "Importing Patchel #" << id_.id;

    record_.Sitename = siteName_;
    record_.ID = id_.id;
    record_.IsPatchel = true;
    record_.Version = ManyVersion();
    record_.ParentID = 0;
    record_.ContentType = kContentTypePatchel;
    const DatabaseField* name = record_.FindField("Name");
    record_.SetName(name ? name->Contents : std::string());
    record_.SetField("Digest File Name", ConstData(digestFileName_));
    // The outermost digest comes first: B around A gives "B", then "A".
    for (const std::vector<std::string>& relevance : parentRelevance_) {
        for (const std::string& text : relevance) record_.AppendField("Parent Relevance", ConstData(text));
    }
    // A record the reports could not read (settings, success criteria or
    // components that do not parse) is refused here, where the site's
    // author can be told, rather than left out at every refresh.
    try {
        // Built only to see whether it throws, and after the fields are set, so that what is tried
        // is what gets written.
        const VNTPatchel readable(record_, RetrievedPropertyIndex{});
    } catch (const std::bad_alloc&) {
        // Running out of memory says nothing about the Patchel, so it must not be logged as
        // unreadable and skipped.
        throw;
    } catch (const std::exception&) {
        LogStream("critical") << "Patchel #" << id_.id << " of the site " << siteName_
                              << " cannot be read: " << DescribeCurrentException() << ".  Skipping...";
        FinishPatchel();
        return;
    }
    // Stamps the creation time and the connection's login, and writes the
    // object with its new version in one transaction under the site lock.
    WriteObject(connection_, record_);
    FinishPatchel();
}

void ReadSiteDigestFile(DatabaseConnection& connection, const FileLocation& digestFile,
                        const std::string& digestFileName, const std::string& siteName,
                        const std::atomic<bool>& stopFlag, const FileLocation& siteDataFolder) {
    // A new receiver for each file starts with no id and no enclosing relevance. It is declared
    // before the walker that refers to it and so is destroyed after it.
    SiteLoaderDigestReceiver receiver(digestFileName, siteName, connection, stopFlag, siteDataFolder);
    MessagePartMaker walker(receiver);
    ParseMIMEMessageFile(digestFile, walker);
}
