/*
 * Keeps revocation lists in memory and answers which list of an issuer is the newest and whether
 * it names a certificate. Adding a list computes its DER bytes, key identifier and indirect values
 * once, and the lookups then scan the records in the order they were added. The records are shared
 * state guarded by one critical section, which is held while they are read or changed.
 */
#include "Sharewell/OpenSSL/CRLStore.h"

#include <mutex>

#include <openssl/x509v3.h>

#include "Sharewell/OpenSSL/OpenSSLErrors.h"
#include "Sharewell/OpenSSL/OpenSSLInitializer.h"
#include "Sharewell/OpenSSL/PrivateObjects.h"
#include "Sharewell/OpenSSL/Revocation.h"

namespace {

// The OCTET STRING values of every extension of the NID the list carries,
// in order (a value that is no OCTET STRING counts as empty).
std::vector<std::string> ExtensionOctets(const X509_CRL* list, int nid) {
    std::vector<std::string> values;
    // The search starts after the index it is given, so -1 covers the first extension and passing
    // the last hit moves on to the next.
    for (int index = X509_CRL_get_ext_by_NID(list, nid, -1); index >= 0;
         index = X509_CRL_get_ext_by_NID(list, nid, index)) {
        const X509_EXTENSION* extension = X509_CRL_get_ext(list, index);
        const ASN1_OCTET_STRING* raw = X509_EXTENSION_get_data(const_cast<X509_EXTENSION*>(extension));
        const unsigned char* cursor = ASN1_STRING_get0_data(raw);
        // The extension's data holds the DER of a further OCTET STRING, which is decoded into a
        // new object that must be freed here.
        ASN1_OCTET_STRING* octets = d2i_ASN1_OCTET_STRING(nullptr, &cursor, ASN1_STRING_length(raw));
        if (octets == nullptr) {
            // A value that does not decode must not leave entries in OpenSSL's error queue for a
            // later, unrelated call to report.
            ClearOpenSSLErrors();
            values.emplace_back();
            continue;
        }
        values.emplace_back(reinterpret_cast<const char*>(ASN1_STRING_get0_data(octets)),
                            static_cast<std::size_t>(ASN1_STRING_length(octets)));
        ASN1_OCTET_STRING_free(octets);
    }
    return values;
}

}  // namespace

CRLStore& CRLStore::GetInstance() {
    // OpenSSL is set up before the store is built, so the store is destroyed
    // before OpenSSL releases its tables at exit.
    OpenSSLInitializer::Instance();
    static CRLStore instance;
    return instance;
}

// Stores built directly, without GetInstance, need OpenSSL set up as well.
CRLStore::CRLStore() { OpenSSLInitializer::Instance(); }

// An empty holder is refused. For a duplicate the first record stays as it is, so the supporting
// certificates passed with the second copy are dropped.
bool CRLStore::AddCRL(const AutoX509CRL& list, const AutoX509Stack& supporting) {
    if (!list) return false;
    Record record;
    record.der = EncodeCRLDER(list.Get());
    std::lock_guard<CriticalSection> hold(section_);
    for (const Record& held : records_) {
        if (held.der == record.der) return false;
    }
    record.list = list;
    record.supporting = supporting;
    record.authorityKeyIdentifier = GetCRLAuthorityKeyIdentifier(list.Get());
    record.indirectValues = ExtensionOctets(list.Get(), GetPrivateObjectNID(PrivateObject::IndirectRevocationList));
    // The record goes in last, when it is complete, so an exception in the steps before leaves the
    // store unchanged.
    records_.push_back(std::move(record));
    return true;
}

// Returns how many lists were new; duplicates and a null stack add nothing. The lock is taken anew
// for each list, so other threads can see the stack partly added.
std::size_t CRLStore::AddCRLs(const STACK_OF(X509_CRL) * lists, const AutoX509Stack& supporting) {
    std::size_t added = 0;
    if (lists == nullptr) return added;
    const int count = sk_X509_CRL_num(lists);
    for (int i = 0; i < count; ++i) {
        if (AddCRL(AutoX509CRL::Share(sk_X509_CRL_value(lists, i)), supporting)) ++added;
    }
    return added;
}

AutoX509CRLStack CRLStore::GetCRLs() const {
    AutoX509CRLStack lists;
    std::lock_guard<CriticalSection> hold(section_);
    for (const Record& record : records_) lists.Push(record.list);
    return lists;
}

std::size_t CRLStore::GetCount() const {
    std::lock_guard<CriticalSection> hold(section_);
    return records_.size();
}

AutoX509CRL CRLStore::FindNewestCRL(const X509* issuer) const {
    std::lock_guard<CriticalSection> hold(section_);
    const X509_CRL* newest = nullptr;
    for (const Record& record : records_) {
        if (!IsCRLIssuedBy(record.list.Get(), issuer)) continue;
        // A list replaces the candidate only when IsCRLNewer says so; otherwise the one added
        // earlier stays.
        if (newest == nullptr || IsCRLNewer(record.list.Get(), newest)) newest = record.list.Get();
    }
    return AutoX509CRL::Share(const_cast<X509_CRL*>(newest));
}

// Takes no lock itself, as FindNewestCRL does. A certificate named in an older list but absent
// from the newest one is not revoked, and neither is one whose issuer has no list here.
bool CRLStore::IsRevoked(X509* certificate, const X509* issuer) const {
    const AutoX509CRL newest = FindNewestCRL(issuer);
    return newest && IsCertificateListed(newest.Get(), certificate);
}

std::vector<AutoX509CRL> CRLStore::FindIndirectCRLs(ConstData value) const {
    std::vector<AutoX509CRL> lists;
    std::lock_guard<CriticalSection> hold(section_);
    for (const Record& record : records_) {
        for (const std::string& held : record.indirectValues) {
            if (held == value.view()) {
                lists.push_back(record.list);
                // A list carrying the same value twice is still returned once.
                break;
            }
        }
    }
    return lists;
}

AutoX509Stack CRLStore::GetSupportingCertificates(const X509_CRL* list) const {
    std::lock_guard<CriticalSection> hold(section_);
    for (const Record& record : records_) {
        // Matches by pointer, not by content: a separately parsed copy of a held list gets the
        // empty stack.
        if (record.list.Get() == list) return record.supporting;
    }
    return AutoX509Stack();
}
