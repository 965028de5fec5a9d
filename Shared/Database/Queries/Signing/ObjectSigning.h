#pragma once
// Signing a site object the administration tool writes: the signed text
// carries the digest of the object's text fields, the signature goes into the
// object's "SMIME" field, the signer's certificate and its issuer are
// recorded as supporting the object's propagation site, and the new signature
// is checked with the record's own verification before it is stored.

#include <functional>
#include <string>

#include "Database/Interface/DatabaseConnection.h"
#include "Database/Objects/DatabaseObject.h"
#include "Database/SignedFields/SMIMEFields.h"
#include "Sharewell/OpenSSL/OpenSSLHolders.h"
#include "Sharewell/Trust/MastheadItem.h"

// Signs a text as a detached S/MIME message with the signer's certificate and
// key, the extra certificates (when given) carried in the signature, the
// signing flags, and the tag of the site the content is meant for. The
// administration tool's signer is one; tests use the openssl command line.
using SMIMETextSigner =
    std::function<std::string(ConstData text, X509* signer, EVP_PKEY* key, const AutoX509Stack* extraCertificates,
                              ConstData siteTag, unsigned flags)>;

struct ObjectSigner {
    SMIMETextSigner sign;
    X509* certificate = nullptr;
    EVP_PKEY* key = nullptr;
    // The certificate that issued the signer's (the site certificate).
    X509* issuer = nullptr;
    unsigned flags = 0;
    // The custom site's role certificates, exactly for custom-site content.
    const AutoX509Stack* customSiteCertificates = nullptr;
};

// "x-vnt-textfields-sha1-hash: <digest>" LF, then the caller's text.
std::string MakeSignedDigestText(const std::string& digest, const std::string& text);

// Computes the object's digests (kept in `fields`), signs the digest text and
// the caller's text (SignWithFields).
void SignObject(DatabaseConnection& connection, DatabaseObject& object, SMIMEFields& fields, const std::string& text,
                const PropagationSite& site, const ObjectSigner& signer, const MastheadItem& masthead);
// Signs the text for the site (custom-site certificates given for anything
// but a custom site, or missing for one, is reported as a failed requirement
// and the work goes on), keeps the signature in `fields`, records the two
// certificates for the site, verifies the signature and sets the object's
// "SMIME" field. Signing errors raise before anything is stored; a failed
// verification raises after the certificates were recorded.
void SignWithFields(DatabaseConnection& connection, DatabaseObject& object, SMIMEFields& fields,
                    const std::string& text, const PropagationSite& site, const ObjectSigner& signer,
                    const MastheadItem& masthead);
