/*
 * Collects the base64 body of each signature part, decodes it when the part ends and passes the
 * parsed signature to the verifier. The content type must arrive before the body, because it
 * decides whether the body is kept or discarded.
 */
#include "Sharewell/OpenSSL/SignaturePartReader.h"

#include "Sharewell/OpenSSL/OpenSSLErrors.h"
#include "Sharewell/OpenSSL/PKCS7Signature.h"
#include "Sharewell/Pipeline/Base64Decoder.h"
#include "Sharewell/Pipeline/NullReceivers.h"

void SignaturePartReader::BeginMessage(std::uint64_t) {
    contentType_.Reset();
    body_.Clear();
}

DataReceiver& SignaturePartReader::GetFieldReceiver(std::uint64_t, ConstData name) {
    if (name.view() == "content-type") return contentType_;
    return GetNullDataReceiver();
}

LineReceiver& SignaturePartReader::GetBodyReceiver(std::uint64_t) {
    if (contentType_.GetContentType() == ContentTypeApplicationPKCS7Signature) return body_;
    return GetNullLineReceiver();
}

void SignaturePartReader::EndMessage(std::uint64_t) {
    if (contentType_.GetContentType() != ContentTypeApplicationPKCS7Signature) return;
    // Counted before decoding, so parts that are too long or do not parse count as well.
    ++signatureParts_;
    if (body_.tooLong) return;
    const std::string der = Base64DecodeToString(body_.text);
    body_.Clear();
    AutoPKCS7 signature;
    try {
        signature = ReadPKCS7FromDER(der);
    } catch (const ReadPKCS7Failed&) {
        return;
    }
    verifier_.AddSignature(std::move(signature), digests_);
}
