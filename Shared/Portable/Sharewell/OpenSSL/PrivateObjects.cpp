/*
 * Registers the private objects with OpenSSL and reads their values from certificates. The
 * initializer calls RegisterPrivateObjects, which stores the NID of each table entry in g_nids;
 * lookups go through the initializer first, so they find the array filled. The role and
 * intended-site checks all read through GetCertificateExtensionOctets, which keeps a missing
 * extension apart from an unreadable value.
 */
#include "Sharewell/OpenSSL/PrivateObjects.h"

#include <openssl/asn1.h>
#include <openssl/objects.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <array>

#include "Sharewell/OpenSSL/OpenSSLErrors.h"
#include "Sharewell/OpenSSL/OpenSSLInitializer.h"
#include "Sharewell/OpenSSL/PrivateObjectsInternal.h"

namespace {

// The enum value is the index into both kObjects and g_nids, so the table must keep the order of
// PrivateObject.
struct ObjectDefinition {
    const char* oid;
    const char* shortName;
    const char* longName;
};

// 2.25.68266050914929177970317064010535747461 is the integer form of a
// random UUID; the four objects are its arcs 1 to 4.
constexpr std::array<ObjectDefinition, 4> kObjects{{
    {"2.25.68266050914929177970317064010535747461.1", "vntCustomSiteOwner", "VNT Custom Site Owner"},
    {"2.25.68266050914929177970317064010535747461.2", "vntCustomSiteUser", "VNT Custom Site User"},
    {"2.25.68266050914929177970317064010535747461.3", "vntIntendedSite", "VNT Intended Site"},
    {"2.25.68266050914929177970317064010535747461.4", "vntIndirectRevocationList", "VNT Indirect Revocation List"},
}};

// Written only by RegisterPrivateObjects, which the initializer runs before Instance first
// returns; later calls only read it.
std::array<int, 4> g_nids{};

const ObjectDefinition& Definition(PrivateObject object) { return kObjects.at(static_cast<std::size_t>(object)); }

int CreateObject(const ObjectDefinition& definition) {
    // An identifier OpenSSL already knows keeps its NID, since OBJ_create refuses a duplicate.
    int nid = OBJ_txt2nid(definition.oid);
    if (nid != NID_undef) return nid;
    nid = OBJ_create(definition.oid, definition.shortName, definition.longName);
    if (nid == NID_undef) ThrowOpenSSLFailure<CreateObjectFailed>();
    // Registered as an alias of a known OCTET STRING extension, so that the
    // extension decoders know the value's type.
    if (X509V3_EXT_get_nid(nid) == nullptr) {
        RequireOpenSSLSuccess<CreateObjectFailed>(X509V3_EXT_add_alias(nid, NID_subject_key_identifier));
    }
    return nid;
}

}  // namespace

const char* GetPrivateObjectOID(PrivateObject object) { return Definition(object).oid; }
const char* GetPrivateObjectLongName(PrivateObject object) { return Definition(object).longName; }

void RegisterPrivateObjects() {
    for (std::size_t i = 0; i < kObjects.size(); ++i) g_nids[i] = CreateObject(kObjects[i]);
}

int GetPrivateObjectNID(PrivateObject object) {
    OpenSSLInitializer::Instance();
    return g_nids.at(static_cast<std::size_t>(object));
}

bool GetCertificateExtensionOctets(const X509* certificate, int nid, std::string& value) {
    value.clear();
    if (certificate == nullptr) return false;
    // Starting at -1 searches from the first extension, and only the first match is read.
    const int index = X509_get_ext_by_NID(certificate, nid, -1);
    if (index < 0) return false;
    X509_EXTENSION* extension = X509_get_ext(certificate, index);
    const ASN1_OCTET_STRING* raw = X509_EXTENSION_get_data(extension);
    const unsigned char* cursor = ASN1_STRING_get0_data(raw);
    // The extension data is itself an OCTET STRING whose content is the DER of another one. For
    // the value "abc" the inner bytes are 04 03 61 62 63, and decoding strips the first two.
    ASN1_OCTET_STRING* octets = d2i_ASN1_OCTET_STRING(nullptr, &cursor, ASN1_STRING_length(raw));
    if (octets == nullptr) {
        ClearOpenSSLErrors();
        // The extension is present though unreadable, so the answer is true with an empty value.
        // An intended-site check against a non-empty name then fails instead of passing as if
        // there were no extension.
        return true;
    }
    value.assign(reinterpret_cast<const char*>(ASN1_STRING_get0_data(octets)),
                 static_cast<std::size_t>(ASN1_STRING_length(octets)));
    ASN1_OCTET_STRING_free(octets);
    return true;
}

CertificateRole MakeCustomSiteOwnerRole(ConstData value) {
    return CertificateRole{GetPrivateObjectNID(PrivateObject::CustomSiteOwner), value.ToString()};
}

CertificateRole MakeCustomSiteUserRole(ConstData value) {
    return CertificateRole{GetPrivateObjectNID(PrivateObject::CustomSiteUser), value.ToString()};
}

bool CertificateHasRole(const X509* certificate, const CertificateRole& role) {
    std::string value;
    // The comparison covers the full length, embedded zero bytes included, and is reached only
    // when the extension exists.
    return GetCertificateExtensionOctets(certificate, role.nid, value) && value == role.value;
}

bool GetIntendedSite(const X509* certificate, std::string& site) {
    return GetCertificateExtensionOctets(certificate, GetPrivateObjectNID(PrivateObject::IntendedSite), site);
}

void CheckIntendedSiteExtension(const X509* certificate, ConstData siteName, bool required) {
    // Must come first: GetIntendedSite answers false for null too, so an optional check would
    // otherwise accept a null certificate.
    if (certificate == nullptr) throw GetVNTIntendedSiteFailed();
    std::string site;
    if (!GetIntendedSite(certificate, site)) {
        if (required) throw IntendedSiteNotPresent();
        return;
    }
    if (site != siteName.view()) throw IntendedSiteDoesNotMatch();
}
