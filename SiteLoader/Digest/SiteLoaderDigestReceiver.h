#pragma once
// Turning the entities of one digest file into Patchel objects. The walker
// reports every entity; this receiver decides which entity is a Patchel
// (a leaf, or a multipart/related whose first leaf is the message and whose
// later leaves are its actions), maps each header to a named field, carries
// the relevance of enclosing digests down to the Patchels inside them, and
// writes each Patchel (task, baseline, analysis and computer group alike) as
// one object under the site version's name, each in a transaction of its own.
// Once the stop flag is set nothing more is read into fields or written.

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "Database/Interface/DatabaseConnection.h"
#include "Database/Objects/DatabaseObject.h"
#include "Sharewell/Files/FileLocation.h"
#include "Sharewell/MIME/ContentTypeReceiver.h"
#include "Sharewell/Pipeline/DataTee.h"
#include "Sharewell/Pipeline/IntegerMaker.h"
#include "Sharewell/Pipeline/LineMaker.h"
#include "Sharewell/Pipeline/StringReceiver.h"
#include "SiteLoader/Digest/MessagePartMaker.h"
#include "SiteLoader/Digest/PatchelBodyReceiver.h"
#include "SiteLoader/Digest/SplitterFactories.h"

// Collects one header value or body into a named field of an object: set
// (replacing occurrence 0) or added (one above the highest occurrence).
// The name keeps its first 32 characters; the value its bytes up to the
// first NUL.
class FieldReceiver : public DataReceiver {
public:
    static constexpr std::size_t kMaximumFieldNameLength = 32;

    void Bind(DatabaseObject& record, const std::string& name, bool replace);

    void Begin() override { text_.clear(); }
    void Receive(ConstData data) override { text_.append(data.begin, data.size()); }
    void End() override;

private:
    DatabaseObject* record_ = nullptr;
    std::string name_;
    bool replace_ = false;
    std::string text_;
};

class SiteLoaderDigestReceiver : public MessagePartReceiver {
public:
    // The digest's leaf name (stored in every Patchel), the decorated site
    // name the rows are written under, the connection, the loader's stop
    // flag (read only) and the folder include comments are resolved in.
    SiteLoaderDigestReceiver(std::string digestFileName, std::string siteName, DatabaseConnection& connection,
                             const std::atomic<bool>& stopFlag, FileLocation siteDataFolder);

    void BeginMessage(std::uint64_t offset) override;
    DataReceiver& GetFieldReceiver(std::uint64_t offset, ConstData name) override;
    LineReceiver& GetBodyReceiver(std::uint64_t offset) override;
    void EndMessage(std::uint64_t offset) override;

    bool BeginContainer(std::uint64_t offset, ContentTypeCode type) override;
    void EndContainer(std::uint64_t offset, ContentTypeCode type) override;
    MessageSplitterFactory& GetSplitterFactory(ContentTypeCode type) override;
    ContentTypeCode GetDefaultPartType(ContentTypeCode containerType) override;
    void Reset() override;

private:
    // The id header's value; valid only with a digit, nothing but digits and
    // white space, and no overflow.
    class PatchelIDReceiver : public IntegerMaker {
    public:
        void Begin() override;
        void End() override;
        std::uint32_t id = 0;
        bool valid = false;
        void Clear() {
            id = 0;
            valid = false;
        }
    };

    bool IsStopping() const { return stop_.load(std::memory_order_relaxed); }
    // False, and the Patchel marked to be skipped, once it holds the most
    // fields one may carry.
    bool HasRoomForAField();
    DataReceiver& Route(ConstData name);
    void ImportPatchel();
    void PushParentRelevance();
    void PopParentRelevance();
    void FinishPatchel();

    std::string digestFileName_;
    std::string siteName_;
    DatabaseConnection& connection_;
    const std::atomic<bool>& stop_;
    FileLocation folder_;

    DatabaseObject record_;
    PatchelIDReceiver id_;
    std::string typeText_;
    std::string contentTypeText_;
    ContentTypeReceiver contentType_;
    std::vector<std::vector<std::string>> parentRelevance_;
    bool inRelated_ = false;
    bool firstPartPending_ = false;
    bool tooManyFields_ = false;  // the Patchel under way passed kMaximumPatchelFields

    DigestSplitterFactory digests_;
    RFC822SplitterFactory messages_;
    CheckSignatureSplitterFactory signatures_;

    LineFlattener flattener_;
    FieldReceiver field_;
    PatchelBodyReceiver body_;
    DataTee2 tee_;
    StringReceiver text_;
};

// Reads one digest file through the part walker into a receiver as above.
// Database and MIME errors pass through; Patchels written before stay.
void ReadSiteDigestFile(DatabaseConnection& connection, const FileLocation& digestFile,
                        const std::string& digestFileName, const std::string& siteName,
                        const std::atomic<bool>& stopFlag, const FileLocation& siteDataFolder);
