#pragma once
// Finding the custom-site roles of users whose certificates change: for each
// recorded signing of a user, the user's identity certificate is verified
// up to the masthead's signers and the role policy asked whether it holds
// the site's owner role, or else its user role; the caller is told the role
// and issues the new role certificate.

#include <functional>
#include <map>
#include <string>
#include <vector>

#include <openssl/x509.h>

#include "Sharewell/OpenSSL/OpenSSLHolders.h"
#include "Sharewell/OpenSSL/RoleAuthorization.h"
#include "Sharewell/Trust/MastheadItem.h"
#include "Windows/Certificates/OperatorCertificateLookups.h"

// A user with the signings recorded for it.
struct UserSigningRecords {
    OperatorRecord user;
    std::vector<OperatorSigningRecord> records;
};

struct CustomSiteReissue {
    std::string siteName;  // the decorated name the role extensions hold
    const RoleAuthorizationPolicy* policy = nullptr;
    const OperatorCertificateMap* operators = nullptr;
    const OperatorCertificateHolder* holder = nullptr;
    std::map<std::string, UserSigningRecords> users;
    // The issuer of the identity certificates (the site certificate).
    X509* issuer = nullptr;
    const MastheadItem* masthead = nullptr;
    // Further certificates that may hold roles.
    const AutoX509Stack* additional = nullptr;
    std::string server;
    // Told each user's role once per signing: owner (true) or user, the
    // signing's certificate, the user's name and the site name.
    std::function<void(bool owner, X509* certificate, const std::string& user, const std::string& site)> reissue;
    // Called once at the end, when given.
    std::function<void()> done;
};
