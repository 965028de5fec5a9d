/*
 * Computes the digests of an object's text fields and checks its signed message against them.
 * Construction reads the signature row and, where digests apply, stores both forms as hex text.
 * Verification picks a policy from the propagation site, streams the signed content to the caller
 * and into a header collector, and then compares the collected digest with the stored ones. It
 * does not recompute them, so they describe the object as it was at construction or as last set.
 */
#include "Database/SignedFields/SMIMEFields.h"

#include <algorithm>
#include <array>
#include <memory>
#include <vector>

#include "Sharewell/Base/Numerals.h"
#include "Sharewell/MIME/MessageMaker.h"
#include "Sharewell/OpenSSL/CustomSitePolicies.h"
#include "Sharewell/OpenSSL/FileListSignaturePolicy.h"
#include "Sharewell/OpenSSL/OpenSSLErrors.h"
#include "Sharewell/OpenSSL/VerifySignedText.h"
#include "Sharewell/Pipeline/LineTee.h"
#include "Sharewell/Pipeline/NullReceivers.h"
#include "Sharewell/Pipeline/UTF8Text.h"

namespace {

// Must stay in byte order, since IsRawXMLField finds names by binary search.
constexpr std::array<std::string_view, 5> kRawXMLFieldNames = {"ActionSettings", "BaselineSettings", "ComponentsXML",
                                                               "GroupSpecificationXML", "SuccessCriteria"};

bool IsRawXMLField(const std::string& name) {
    return std::binary_search(kRawXMLFieldNames.begin(), kRawXMLFieldNames.end(), std::string_view(name));
}

// Frees LF to serve as the separator in Serialize. A real LF becomes one backslash and n, while a
// backslash followed by n becomes two backslashes and n, so the two stay distinct. CR and other
// bytes pass unchanged.
std::string Escape(std::string_view text) {
    std::string escaped;
    escaped.reserve(text.size());
    for (char c : text) {
        if (c == '\\') {
            escaped += "\\\\";
        } else if (c == '\n') {
            escaped += "\\n";
        } else {
            escaped += c;
        }
    }
    return escaped;
}

std::string Serialize(const DatabaseField& field, const std::string& text, bool rawXMLForm) {
    // Contents includes bytes after a NUL, where the text form stops: "<a/>", NUL, "tail" counts
    // nine bytes raw and four as text.
    const std::string_view contents =
        rawXMLForm && IsRawXMLField(field.Name) ? std::string_view(field.Contents) : std::string_view(text);
    return Escape(field.Name) + "\n" + Escape(contents) + "\n" + FormatUnsignedDecimal(field.Number);
}

HashValue DigestFields(const DatabaseObject& object, bool rawXMLForm) {
    std::vector<std::string> rows;
    rows.reserve(object.Fields.size());
    for (const DatabaseField& field : object.Fields) {
        if (field.Name == kSMIMEFieldName || field.Name == kFieldCountFieldName) continue;
        rows.push_back(Serialize(field, field.GetText(), rawXMLForm));
    }
    // Makes the digest independent of row order. Whole serializations are compared, so with equal
    // names and contents row number 10 sorts before 2.
    std::sort(rows.begin(), rows.end());
    OpenSSLHash digest(GetSHA1Digest());
    digest.Begin();
    for (const std::string& row : rows) {
        digest.Receive(ConstData(row));
        digest.Receive("\n\n");
    }
    digest.Receive(ConstData(Escape(object.Name)));
    digest.Receive("\n");
    digest.Receive(ConstData(object.GetIDText()));
    digest.End();
    return digest.GetHashValue();
}

}  // namespace

DataReceiver& SMIMETextfieldsHashReceiver::GetFieldReceiver(std::uint64_t, ConstData name) {
    // The comparison is exact, so the name has to arrive here in lower case.
    if (name.view() == kTextFieldsHashHeader) return receiver_;
    return GetNullDataReceiver();
}

std::pair<HashValue, HashValue> ComputeTextFieldsHashes(const DatabaseObject& object) {
    return {DigestFields(object, true), DigestFields(object, false)};
}

SMIMEFields::SMIMEFields(const DatabaseObject& object) : IssuingFields(object) {
    for (const DatabaseField& field : object.Fields) {
        if (field.Name == kSMIMEFieldName)
            smime_ = CompressedCString::CompressedCStringFromText(ConstData(field.Contents));
    }
    // Leaves both digests empty, which VerifyWith answers with false once the signature itself has
    // passed.
    if (object.IsAction() || object.IsMultipleActionGroup() || smime_.IsEmpty()) return;
    const auto [rawXML, plain] = ComputeTextFieldsHashes(object);
    textFieldsHash_ = plain.ToHex();
    textFieldsHashWithRawXML_ = rawXML.ToHex();
}

// The digests stay as they were; when the fields have changed too, SetTextFieldsHashes has to
// follow.
void SMIMEFields::SetSignedText(const std::string& signedText) {
    const std::string utf8 = ToUTF8Text(ConstData(signedText));
    smime_ = CompressedCString::CompressedCStringFromText(ConstData(utf8));
}

// Takes the plain digest first, the reverse of the pair from ComputeTextFieldsHashes. VerifyWith
// compares the strings exactly, so they must have the form ToHex gives.
void SMIMEFields::SetTextFieldsHashes(std::string plain, std::string rawXML) {
    textFieldsHash_ = std::move(plain);
    textFieldsHashWithRawXML_ = std::move(rawXML);
}

bool SMIMEFields::Verify(const MastheadItem& masthead, const CertificateStoreCollection& certificates, bool forActions,
                         LineReceiver& out) const {
    SignedContentVerifier verifier;
    verifier.AddSupportingCertificates(*GetSupportingCertificates(certificates, GetPropagationSite()));
    return VerifyWith(masthead, forActions, verifier, out);
}

bool SMIMEFields::VerifyWith(const MastheadItem& masthead, bool forActions, SignedContentVerifier& verifier,
                             LineReceiver& out) const {
    const PropagationSite site = GetPropagationSite();
    // Lines flow from tee to out and message, and the digest header from message to hash, so each
    // stage is declared after the one it feeds.
    SMIMETextfieldsHashReceiver hash;
    MessageMaker message(hash);
    LineTee2 tee(out, message);
    std::unique_ptr<PKCS7SignaturePolicy> policy;
    if (site.IsCustomSite()) {
        // Thrown before the signed text is opened, so out receives nothing.
        if (forActions) throw NoAuthorizedSignature();
        policy = std::make_unique<CustomSiteSignaturePolicy>(
            masthead.GetSignatureResult(), site.GetCustomSiteName().GetDecoratedName(), CustomSiteAccess::OwnerOrUser);
    } else if (site.IsOperatorSite()) {
        // The site names its operator by database name while the policy wants a number: "jane"
        // becomes 7 under the masthead used in the tests.
        const MastheadOperator& entry =
            masthead.GetOperatorList().FindByDatabaseName(ConstData(site.GetOperatorName()));
        auto fileList = std::make_unique<FileListSignaturePolicy>(true, entry.GetSequenceNumber(), true, false,
                                                                  site.GetSiteTag(masthead.GetOperatorList()));
        fileList->TrustSignerChains(masthead.GetSignatureResult());
        policy = std::move(fileList);
    } else {
        auto fileList = std::make_unique<FileListSignaturePolicy>(true, 0, false, false,
                                                                  site.GetSiteTag(masthead.GetOperatorList()));
        fileList->TrustSignerChains(masthead.GetSignatureResult());
        policy = std::move(fileList);
    }
    // Fills hash through tee as a side effect, so the header cannot be read earlier. A failed
    // check leaves by exception and skips the comparison below.
    VerifySignedText(ConstData(smime_.GetText()), tee, verifier, *policy);
    const std::string& header = hash.GetHash();
    if (header.empty() || textFieldsHash_.empty()) return false;
    if (header == textFieldsHash_ || header == textFieldsHashWithRawXML_) return true;
    throw NoAuthorizedSignature();
}
