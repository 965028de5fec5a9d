#pragma once
// Lookups over operator certificates: an operator's identity certificate in
// a certificate stack, its serial number, and whether an operator's recorded
// certificate is the one the tool holds for that kind of operator.

#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include <openssl/x509.h>

#include "Sharewell/Base/Exceptions.h"
#include "Sharewell/OpenSSL/OpenSSLHolders.h"

VNT_DECLARE_EXCEPTION(CouldNotFindIdentityCertificate, DebuggableException);

// An operator as the lookups read it.
struct OperatorRecord {
    std::optional<std::string> name;
    std::string role;  // "Administrator" for a master operator
};

// Operators by name, each with the certificate recorded for it.
using OperatorCertificateMap = std::map<std::string, AutoX509>;

// The two certificates the tool holds: one for administrators, one for the
// other operators; either may be absent.
struct OperatorCertificateHolder {
    AutoX509 administrator;
    AutoX509 ordinary;
};

// What an operator signed with: its certificate and the stack that came
// with the signature.
struct OperatorSigningRecord {
    std::string user;
    std::string server;
    AutoX509 certificate;
    AutoX509Stack certificates;
};

// The first certificate of the stack that the issuer issued (issuer name
// equal to the issuer's subject, S/MIME signing allowed) and whose subject
// is the identity certificate's; CouldNotFindIdentityCertificate when none
// qualifies. Null entries are passed over.
AutoX509 FindIdentityCertificate(const AutoX509Stack& stack, X509* issuer, X509* identity);

// New references to what a signing record holds.
AutoX509 GetHolderCertificate(const OperatorSigningRecord& record);
AutoX509Stack GetHolderCertificateStack(const OperatorSigningRecord& record);

// True when the operator's recorded certificate is the very certificate the
// holder keeps for its kind (administrator or not); false when the operator
// is not in the map or the holder has none of that kind.
bool IsRecordedOperatorCertificate(const OperatorRecord& record, const OperatorCertificateMap& operators,
                                   const OperatorCertificateHolder& holder);
