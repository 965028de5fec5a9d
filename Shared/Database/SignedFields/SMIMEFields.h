#pragma once
// An object's signature: its "SMIME" field row, an S/MIME signed message
// made by the issuing operator, and the check of that signature under the
// policy of the object's propagation site. For objects other than actions
// and multiple-action groups the signed content carries, in its header
// "x-vnt-textfields-sha1-hash", a SHA-1 digest of the object's text fields,
// so that the signature covers the fields as the database stores them.

#include <cstddef>
#include <string>
#include <utility>

#include "Database/Objects/DatabaseObject.h"
#include "Database/Propagation/CertificateStoreCollection.h"
#include "Database/SignedFields/IssuingFields.h"
#include "Sharewell/Base/CompressedCString.h"
#include "Sharewell/Base/DataInterfaces.h"
#include "Sharewell/MIME/MessageReceiver.h"
#include "Sharewell/OpenSSL/OpenSSLHash.h"
#include "Sharewell/OpenSSL/SignedContentVerifier.h"
#include "Sharewell/Pipeline/StringReceiver.h"
#include "Sharewell/Trust/MastheadItem.h"

inline constexpr const char* kTextFieldsHashHeader = "x-vnt-textfields-sha1-hash";

// Collects the value of the digest header of a signed message (the last
// one when it occurs twice); every other header and the body are dropped.
class SMIMETextfieldsHashReceiver : public MessageReceiver {
public:
    DataReceiver& GetFieldReceiver(std::uint64_t offset, ConstData name) override;
    const std::string& GetHash() const { return hash_; }

private:
    std::string hash_;
    StringReceiver receiver_{hash_};
};

class SMIMEFields : public IssuingFields {
public:
    SMIMEFields() = default;
    // The issuing fields, the last "SMIME" row, and (unless the object is an
    // action or a multiple-action group, and only with a signature) both
    // digests of its text fields.
    explicit SMIMEFields(const DatabaseObject& object);

    const CompressedCString& GetSMIME() const { return smime_; }
    // The signed text, inflated and in the process's code page.
    std::string GetSignedText() const { return smime_.GetText(); }
    const std::string& GetTextFieldsHash() const { return textFieldsHash_; }
    const std::string& GetTextFieldsHashWithRawXML() const { return textFieldsHashWithRawXML_; }

    // Keeps a new signature (the signed text in the process's code page).
    void SetSignedText(const std::string& signedText);
    void SetTextFieldsHashes(std::string plain, std::string rawXML);

    // The check the action store runs: a verifier that also knows the
    // supporting certificates of the object's propagation site, then
    // VerifyWith.
    bool Verify(const MastheadItem& masthead, const CertificateStoreCollection& certificates, bool forActions,
                LineReceiver& out) const;
    // Verifies the signature under the policy of the propagation site,
    // passing the signed content to `out`: the master action site's
    // file-list policy ("actionsite", the leaf of a chain of four must be an
    // administrator's), an operator site's (its leaf must carry the
    // operator's number from the masthead's list), or the custom site's role
    // policy (owner or user); a custom-site object checked for actions is
    // refused at once. Then the digest header decides: none (or no digest
    // of our own, as for actions) gives false; one equal to either digest
    // true; any other NoAuthorizedSignature. NoVerifiedSignature and
    // NoAuthorizedSignature come from the verification itself.
    bool VerifyWith(const MastheadItem& masthead, bool forActions, SignedContentVerifier& verifier,
                    LineReceiver& out) const;

    std::size_t GetMemoryUsage() const { return IssuingFields::GetMemoryUsage() + smime_.GetStoredSize(); }

private:
    CompressedCString smime_;
    std::string textFieldsHash_;
    std::string textFieldsHashWithRawXML_;
};

// The two SHA-1 digests of an object's text fields: first the raw-XML form
// (the stored bytes of "ActionSettings", "BaselineSettings",
// "ComponentsXML", "GroupSpecificationXML" and "SuccessCriteria"), then the
// plain form (every row's text). Each row but "SMIME" and "__FieldCount",
// in byte order of its serialization (escaped name, LF, escaped contents,
// LF, number), is fed followed by two LFs; then the escaped object name, LF
// and the ID. Escaping doubles backslashes and writes LF as "\n".
std::pair<HashValue, HashValue> ComputeTextFieldsHashes(const DatabaseObject& object);
