#pragma once
// The private certificate objects: two role extensions for custom sites, the
// intended-site extension (also used as a signed attribute) and the marker of
// indirect revocation lists. Their object identifiers are this program's
// choice (see the design note in Sharewell/Trust/DesignNote.md): arcs under a
// UUID-derived arc of 2.25, which needs no registration. Each is created once
// per process and registered as an extension whose value is an OCTET STRING.

#include <string>

#include <openssl/types.h>

#include "Sharewell/Base/ConstData.h"

enum class PrivateObject {
    CustomSiteOwner,         // "VNT Custom Site Owner"
    CustomSiteUser,          // "VNT Custom Site User"
    IntendedSite,            // "VNT Intended Site"
    IndirectRevocationList,  // "VNT Indirect Revocation List"
};

// The object's NID in this process (OpenSSL is set up first).
int GetPrivateObjectNID(PrivateObject object);

// Creates the objects and registers the extensions; the initializer calls it
// once. CreateObjectFailed when OpenSSL refuses.
void RegisterPrivateObjects();

// The value bytes of a certificate's extension with the given NID, read as an
// OCTET STRING. False when the certificate has no such extension; a value
// that is no OCTET STRING counts as the empty value.
bool GetCertificateExtensionOctets(const X509* certificate, int nid, std::string& value);

// The extended key usage of custom-site role certificates ("VNT Custom Site
// Role Statement"): a certificate that states a role and signs nothing (see
// the role-certificate profile in Sharewell/Trust/DesignNote.md).
inline constexpr const char* kCustomSiteRoleStatementOID = "2.25.68266050914929177970317064010535747461.5";

// A role that a certificate holds through one of the role extensions.
struct CertificateRole {
    int nid = 0;
    std::string value;
};

CertificateRole MakeCustomSiteOwnerRole(ConstData value);
CertificateRole MakeCustomSiteUserRole(ConstData value);

// True when the certificate carries the role's extension with the role's
// value.
bool CertificateHasRole(const X509* certificate, const CertificateRole& role);

// The site named by the certificate's intended-site extension; false when it
// has none.
bool GetIntendedSite(const X509* certificate, std::string& site);

// With the intended-site extension present its value must equal the site
// name (IntendedSiteDoesNotMatch otherwise); without it, IntendedSiteNotPresent
// only when required. A null certificate raises GetVNTIntendedSiteFailed.
void CheckIntendedSiteExtension(const X509* certificate, ConstData siteName, bool required);
inline void CheckIntendedSite(ConstData siteName, bool required, const X509* certificate) {
    CheckIntendedSiteExtension(certificate, siteName, required);
}
