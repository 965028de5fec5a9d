#pragma once
// Signing whole texts and files as S/MIME: a multipart/signed document whose
// first part is the content and whose second part is a detached PKCS#7
// signedData ("application/x-pkcs7-signature"). The one signer info carries
// the signed attributes contentType (data), signingTime (now), messageDigest
// and, for texts, "VNT Intended Site" with the site the content is meant for.
//
// The digest is SHA-1 unless the caller names another: agents and the
// content already stored verify SHA-1 signatures, so a deployment moves to
// SHA-256 only by choice (GetSigningDigest).

#include <string>

#include <openssl/evp.h>

#include "Sharewell/Base/ConstData.h"
#include "Sharewell/OpenSSL/OpenSSLHolders.h"

class FileLocation;

// The digest of new signatures: the setting "Digest" of the administration
// tool (HKEY_LOCAL_MACHINE "Software\Vantrel\VNTAdmin\Signing"), "sha1"
// (the default) or "sha256"; any other value counts as "sha1".
const EVP_MD* GetSigningDigest();

// Who signs and what goes along.
struct SMIMESigner {
    X509* certificate = nullptr;
    EVP_PKEY* key = nullptr;
    // Carried in the signature after the signer's certificate; may be null.
    const AutoX509Stack* extraCertificates = nullptr;
    // No certificate at all in the signature, not even the signer's.
    bool suppressCertificates = false;
    // SHA-1 when null.
    const EVP_MD* digest = nullptr;
};

// The canonical form of a text: split into lines at CR, LF or CR LF and
// joined with CR LF after every line (also after a last line without one).
std::string CanonicalText(ConstData text);

// Signs the canonical form of the text; the document is returned. A
// certificate without a public key raises an ExceptionPL "Could not find
// public keys in signing certificate."; a key that is not the
// certificate's CertificateDoesNotMatchPrivateKey; other failed steps their
// wrapper's exception (SigningErrors.h).
std::string SignTextSMIME(ConstData text, const SMIMESigner& signer, ConstData intendedSite);

// Signs the input file's bytes as they are (no line-end conversion) into the
// output file, with the revocation lists (may be null) in the signature.
// The output replaces the file only when it is whole. File errors pass
// through.
void SignFileSMIME(const FileLocation& input, const FileLocation& output, const SMIMESigner& signer,
                   const AutoX509CRLStack* revocationLists);

// Signs the canonical form of the text into the output file, with the
// revocation lists (may be null) in the signature.
void SignLinesToFile(ConstData text, const FileLocation& output, const SMIMESigner& signer,
                     const AutoX509CRLStack* revocationLists);

// The document for bytes already in canonical form, in memory.
std::string SignBytesSMIME(ConstData bytes, const SMIMESigner& signer, const AutoX509CRLStack* revocationLists);
