// Fuzz target of the site loader's content digests: any bytes are walked as
// a digest file as the loader walks one (digests, related parts, signed
// wrappers and encapsulated messages are walked into, at any depth), and
// every leaf's body is taken apart as a Patchel message, its include
// comments read from a site folder of one file. Nothing may be written.

#include <cstddef>
#include <cstdint>
#include <exception>

#include "Database/Objects/DatabaseObject.h"
#include "Sharewell/FuzzSupport/FuzzOutputFolder.h"
#include "Sharewell/MIME/ParseMIMEMessage.h"
#include "Sharewell/Pipeline/LineMaker.h"
#include "Sharewell/Pipeline/NullReceivers.h"
#include "SiteLoader/Digest/MessagePartMaker.h"
#include "SiteLoader/Digest/PatchelBodyReceiver.h"
#include "SiteLoader/Digest/SplitterFactories.h"

namespace {

class DigestParts : public MessagePartReceiver {
public:
    explicit DigestParts(const FileLocation& siteFolder) : siteFolder_(siteFolder) {}

    bool BeginContainer(std::uint64_t, ContentTypeCode type) override {
        return type == ContentTypeMessageRFC822 || type == ContentTypeMultipartDigest ||
               type == ContentTypeMultipartRelated || type == ContentTypeMultipartSigned;
    }
    void EndContainer(std::uint64_t, ContentTypeCode) override {}
    MessageSplitterFactory& GetSplitterFactory(ContentTypeCode type) override {
        if (type == ContentTypeMultipartDigest || type == ContentTypeMultipartRelated) return digests;
        if (type == ContentTypeMultipartSigned) return signatures;
        return messages;
    }
    ContentTypeCode GetDefaultPartType(ContentTypeCode container) override {
        return container == ContentTypeMultipartDigest ? ContentTypeMessageRFC822 : ContentTypeTextPlain;
    }
    DataReceiver& GetFieldReceiver(std::uint64_t, ConstData) override { return GetNullDataReceiver(); }
    LineReceiver& GetBodyReceiver(std::uint64_t) override {
        record_.Clear();
        body_.SetTarget(record_, siteFolder_);
        flattener_.Attach(ConstData("\n"), body_);
        return flattener_;
    }
    void EndMessage(std::uint64_t) override {
        // Either the marked pieces or the whole body, never both.
        if (record_.HasField("Body") && record_.HasField("Message")) __builtin_trap();
    }

    DigestSplitterFactory digests;
    RFC822SplitterFactory messages;
    CheckSignatureSplitterFactory signatures;

private:
    FileLocation siteFolder_;
    DatabaseObject record_;
    PatchelBodyReceiver body_;
    LineFlattener flattener_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static FuzzOutputFolder* folder = [] {
        auto* made = new FuzzOutputFolder("site-digest-fuzz");
        made->AddReadOnlyFile("site/part.html", "<!-- StartVNTPatchelMessage -->included<!-- EndVNTPatchelMessage -->");
        return made;
    }();
    MessagePartMaker walker;
    DigestParts parts{FileLocation(folder->BesidePath("site"))};
    walker.SetPartReceiver(parts);
    try {
        ParseMIMEMessageData(ConstData(reinterpret_cast<const char*>(data), size), walker);
    } catch (const std::exception&) {}
    folder->CheckAndClear();
    return 0;
}
