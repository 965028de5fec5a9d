/*
 * Reads a signed masthead in one pass and keeps the outcome for lookups. The signed message goes
 * through a message maker that hands signatures to the verifier and the signed content to a tee.
 * One branch of the tee splits the content into header fields and the operator list, the other
 * keeps its text. The pass must be complete before the policy is applied, and the item's members
 * are assigned after the signer is authorized and a gather URL is found. The getters then work on
 * the stored fields and chains.
 */
#include "Sharewell/Trust/MastheadItem.h"

#include <deque>

#include "Sharewell/Base/Numerals.h"
#include "Sharewell/Base/TextCompare.h"
#include "Sharewell/Files/WholeFiles.h"
#include "Sharewell/MIME/ContentTypeReceiver.h"
#include "Sharewell/MIME/MessageMaker.h"
#include "Sharewell/MIME/MultipartMaker.h"
#include "Sharewell/OpenSSL/CRLStore.h"
#include "Sharewell/OpenSSL/Certificates.h"
#include "Sharewell/OpenSSL/SignedContentVerifier.h"
#include "Sharewell/OpenSSL/SignedMessageMaker.h"
#include "Sharewell/Pipeline/LineTee.h"
#include "Sharewell/Pipeline/NullReceivers.h"
#include "Sharewell/Pipeline/StringReceiver.h"
#include "Sharewell/Trust/MastheadPeriod.h"

namespace {

// Collects lines as text with CR LF for each line end.
class TextCollector : public LineReceiver {
public:
    std::string text;
    void Begin(std::uint64_t) override { text.clear(); }
    void ReceiveText(ConstData piece) override { text.append(piece.begin, piece.size()); }
    void EndOfLine(std::uint64_t start, std::uint64_t end) override {
        // An empty range means that the last line had no line end, so none is added and the
        // collected text does not grow by two bytes.
        if (end > start) text += "\r\n";
    }
};

// A Content-Type value goes to the type reader and is kept as text too.
class ContentTypeTee : public DataReceiver {
public:
    explicit ContentTypeTee(ContentTypeReceiver& type) : type_(type) {}
    // The target must be set before Begin, which clears it through the pointer; the string has to
    // stay in place until the value is complete.
    void SetTarget(std::string& text) { text_ = &text; }
    void Begin() override {
        type_.Begin();
        text_->clear();
    }
    void Receive(ConstData data) override {
        type_.Receive(data);
        text_->append(data.begin, data.size());
    }
    void End() override { type_.End(); }

private:
    ContentTypeReceiver& type_;
    std::string* text_ = nullptr;
};

// Finds the parts of a masthead document: its header fields (all of them,
// in order) and the body of its "operator-list" part, the first part whose
// Content-ID lowered to ASCII lower case is "operator-list".
class MastheadPartLocator : public MessageReceiver {
public:
    MastheadPartLocator() : contentTypeTee_(contentType_), part_(*this), partMaker_(part_) {}

    DataReceiver& GetFieldReceiver(std::uint64_t, ConstData name) override {
        // The field is stored before its value arrives, and the receiver then writes straight into
        // the stored string. Repeated names get entries of their own, in document order.
        fields_.emplace_back(name.ToString(), std::string());
        // The comparison is exact, so it relies on names arriving in lower case. The type reader
        // needs this value because the body receiver is chosen from it.
        if (name.view() == "content-type") {
            contentTypeTee_.SetTarget(fields_.back().second);
            return contentTypeTee_;
        }
        collector_.SetTarget(fields_.back().second);
        return collector_;
    }
    LineReceiver& GetBodyReceiver(std::uint64_t) override {
        // Without a multipart type and a boundary the body is dropped. That is no error: the
        // header fields remain and the operator list stays empty.
        if (GetContentTopLevelType(contentType_.GetContentType()) != ContentTopLevelMultipart ||
            !contentType_.HasBoundary()) {
            return GetNullLineReceiver();
        }
        splitter_.Attach(partMaker_, contentType_.GetBoundary());
        return splitter_;
    }

    std::vector<std::pair<std::string, std::string>> TakeFields() const {
        return std::vector<std::pair<std::string, std::string>>(fields_.begin(), fields_.end());
    }
    bool HasOperatorList() const { return hasOperatorList_; }
    const std::string& GetOperatorListText() const { return operatorList_; }

private:
    class Part : public MessageReceiver {
    public:
        explicit Part(MastheadPartLocator& owner) : owner_(owner) {}
        void BeginMessage(std::uint64_t) override {
            // One Part object serves all parts of the document, so the Content-ID of the part
            // before must not carry over to a part that has none.
            contentID_.clear();
            reading_ = false;
        }
        DataReceiver& GetFieldReceiver(std::uint64_t, ConstData name) override {
            if (name.view() != "content-id") return GetNullDataReceiver();
            collector_.SetTarget(contentID_);
            return collector_;
        }
        LineReceiver& GetBodyReceiver(std::uint64_t) override {
            std::string id = contentID_;
            for (char& c : id) c = AsciiLower(c);
            if (id != "operator-list" || owner_.hasOperatorList_) return GetNullLineReceiver();
            // Set when the body starts, not when it ends, so a later part with the same Content-ID
            // gets the null receiver and the first one wins, even if its body is empty.
            owner_.hasOperatorList_ = true;
            reading_ = true;
            return body_;
        }
        void EndMessage(std::uint64_t) override {
            // The flag tells the chosen part from the others; without it the end of a later part
            // would copy the collector's text again.
            if (reading_) owner_.operatorList_ = body_.text;
            reading_ = false;
        }

    private:
        MastheadPartLocator& owner_;
        std::string contentID_;
        StringReceiver collector_;
        TextCollector body_;
        bool reading_ = false;
    };

    ContentTypeReceiver contentType_;
    ContentTypeTee contentTypeTee_;
    // A deque, because the receivers hold pointers to the stored strings: adding at its end leaves
    // existing elements where they are, while a growing vector would move them.
    std::deque<std::pair<std::string, std::string>> fields_;
    StringReceiver collector_;
    Part part_;
    MessageMaker partMaker_;
    MultipartSplitter splitter_;
    bool hasOperatorList_ = false;
    std::string operatorList_;
};

}  // namespace

void MastheadItem::Load(const FileLocation& location, unsigned options) {
    Load(location, options, MastheadTrustAnchors::GetInstance());
}

void MastheadItem::Load(const FileLocation& location, unsigned options, const MastheadTrustAnchors& anchors) {
    // The text read from the file is a temporary that lives until this call returns; LoadText
    // copies what the item keeps.
    LoadText(ReadFileToString(location), options, anchors, location);
}

void MastheadItem::LoadText(ConstData text, unsigned options, const MastheadTrustAnchors& anchors,
                            const FileLocation& location) {
    SignedContentVerifier verifier;
    if (revocation_ != nullptr) verifier.SetRevocationStore(*revocation_);
    MastheadPartLocator locator;
    MessageMaker document(locator);
    TextCollector content;
    // Both branches see the same signed lines, so the stored content and the parsed fields come
    // from the same bytes.
    LineTee2 tee(document, content);
    SignedMessageMaker maker(tee, verifier);
    SendDataToReceiver(maker, text);

    // The kept policy holds the options and anchors without the item's revocation store; the store
    // is set on the copy used for this check.
    const MastheadSignaturePolicy kept(options, anchors);
    MastheadSignaturePolicy policy = kept;
    if (revocation_ != nullptr) policy.SetRevocationStore(*revocation_);
    // Throws unless a kind accepts the signer, so nothing parsed from the content is used before
    // this point.
    const unsigned kind = policy.Authorize(verifier);

    std::vector<std::pair<std::string, std::string>> headers = locator.TakeFields();
    std::string gatherURL;
    for (const auto& [name, value] : headers) {
        // The first field of this name decides, as in GetHeader. A missing field and an empty
        // value both end in NotAMasthead.
        if (name == "x-patchel-site-gather-url") {
            gatherURL = value;
            break;
        }
    }
    if (gatherURL.empty()) throw NotAMasthead();

    // The checks that reject a document lie above, so a refused masthead leaves the values of an
    // earlier load in place.
    path_ = location;
    text_.assign(text.begin, text.size());
    content_ = std::move(content.text);
    kind_ = kind;
    policy_ = kept;
    headers_ = std::move(headers);
    gatherURL_ = std::move(gatherURL);
    operators_ =
        locator.HasOperatorList() ? MastheadOperatorList::Parse(locator.GetOperatorListText()) : MastheadOperatorList();
    result_ = verifier.GetResult();
    certificates_ = verifier.GetSignatureCertificates();
    signatures_ = verifier.GetSignatures();
}

std::string MastheadItem::GetHeader(ConstData name) const {
    // The first match in document order is returned; a caller that needs repeated fields uses
    // GetHeaderValues.
    for (const auto& [field, value] : headers_) {
        if (EqualsIgnoringCase(field, name)) return value;
    }
    return std::string();
}

std::vector<std::string> MastheadItem::GetHeaderValues(ConstData name) const {
    std::vector<std::string> values;
    for (const auto& [field, value] : headers_) {
        if (EqualsIgnoringCase(field, name)) values.push_back(value);
    }
    return values;
}

// Tells a field with an empty value from an absent one, which GetHeader cannot do.
bool MastheadItem::HasHeader(ConstData name) const {
    for (const auto& header : headers_) {
        if (EqualsIgnoringCase(header.first, name)) return true;
    }
    return false;
}

std::uint32_t MastheadItem::GetUniqueSiteID() const {
    return ParseUnsignedDecimal(GetHeader("x-patchel-site-unique-site-id"));
}

std::uint32_t MastheadItem::GetSerialNumber() const {
    return ParseUnsignedDecimal(GetHeader("x-patchel-site-serial-number"));
}

X509* MastheadItem::GetSignerCertificate() const {
    const std::vector<AutoX509Stack>& chains = result_.GetSignerChains();
    // The signer stands first in its chain; before a load there are no chains and the result is
    // null.
    return chains.empty() ? nullptr : chains.front().At(0);
}

std::uint32_t MastheadItem::GetSiteID() const {
    std::uint32_t id = GetUniqueSiteID();
    // Zero stands for "not set", so a header that says 0 also falls back to the certificate's
    // serial number.
    if (id == 0) id = GetCertificateSerialNumber(GetSignerCertificate());
    // Keeps action-site IDs apart from the others: ID 5 becomes 0x80000005. An ID that already has
    // the top bit is unchanged.
    if (IsActionSiteMastheadKind(kind_)) id |= 0x80000000u;
    return id;
}

TimeInterval MastheadItem::GetUpdateFrequency() const {
    return ParseMastheadPeriod(GetHeader("x-patchel-site-update-frequency"));
}
