#pragma once
// The process-wide store of revocation lists that certificate checks consult.

#include <cstddef>
#include <string>
#include <vector>

#include "Sharewell/Base/ConstData.h"
#include "Sharewell/OpenSSL/OpenSSLHolders.h"
#include "Sharewell/Threads/CriticalSection.h"

// Revocation lists, each with a stack of supporting certificates (the
// certificates it came with, among which its issuer may be). Every operation
// holds the store's critical section for its whole duration. Lists are
// never removed: the newest list of an issuer is the one that counts, and a
// list that no certificate verifies counts for nobody.
class CRLStore {
public:
    // The process-wide store, built on first use and destroyed at exit.
    static CRLStore& GetInstance();

    // An empty store.
    CRLStore();
    CRLStore(const CRLStore&) = delete;
    CRLStore& operator=(const CRLStore&) = delete;

    // Adds the list unless an equal one (same DER bytes) is held, and records
    // its authority key identifier and its indirect-list value. Returns true
    // when it was added.
    bool AddCRL(const AutoX509CRL& list, const AutoX509Stack& supporting);
    // Adds every list of a stack with the same supporting certificates.
    std::size_t AddCRLs(const STACK_OF(X509_CRL) * lists, const AutoX509Stack& supporting);

    // A copy of the stack of all lists, in the order they were added.
    AutoX509CRLStack GetCRLs() const;
    std::size_t GetCount() const;

    // The newest list (IsCRLNewer) whose issuer is the certificate: issuer
    // name, key identifiers and signature as in IsCRLIssuedBy. Null when the
    // store holds none.
    AutoX509CRL FindNewestCRL(const X509* issuer) const;

    // True when the newest list of the issuer names the certificate.
    bool IsRevoked(X509* certificate, const X509* issuer) const;

    // The lists with a "VNT Indirect Revocation List" extension (a list may
    // carry several) holding the value. The value is recorded as an index; it does not make a list
    // count for another issuer.
    std::vector<AutoX509CRL> FindIndirectCRLs(ConstData value) const;

    // The supporting certificates a list was added with (an empty stack for
    // a list the store does not hold).
    AutoX509Stack GetSupportingCertificates(const X509_CRL* list) const;

private:
    struct Record {
        AutoX509CRL list;
        AutoX509Stack supporting;
        std::string der;
        std::string authorityKeyIdentifier;
        // Every value of its "VNT Indirect Revocation List" extensions.
        std::vector<std::string> indirectValues;
    };

    mutable CriticalSection section_;
    std::vector<Record> records_;
};

// The name some callers use for the same store.
using RevocationStore = CRLStore;
