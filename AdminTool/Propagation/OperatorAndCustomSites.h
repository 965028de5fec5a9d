#pragma once
// The sites operators publish to beside the master action site, with the
// certificates that let their content verify: an operator's own site, and
// custom sites with the role certificates of their owners and users. Every
// operator certificate given is checked first: the site certificate must
// have issued it, to an operator the masthead lists under that name.

#include <memory>
#include <string>

#include <openssl/evp.h>
#include <openssl/x509.h>

#include "Database/Interface/DatabaseConnection.h"
#include "Database/Objects/CustomSiteName.h"
#include "Sharewell/OpenSSL/OpenSSLHolders.h"
#include "Sharewell/Trust/MastheadOperatorList.h"

// The deployment's site credentials: the site certificate, then the
// certificates that issued it, and the site key.
struct SiteCredentials {
    AutoX509Stack certificates;
    EVP_PKEY* key = nullptr;
    X509* GetSiteCertificate() const { return certificates.At(0); }
};

// What a new custom site is given.
struct CustomSiteRequest {
    std::string name;
    std::string description;
    bool readableByAll = false;
};

// An ExceptionPL naming what is wrong unless the masthead lists the
// operator and the certificate is one the site certificate issued (issuer
// name and signature) to that operator (its database name, ASCII case
// ignored). Returns the operator's masthead entry.
const MastheadOperator& RequireOperatorCertificate(X509* certificate, const std::string& operatorName,
                                                   const MastheadOperatorList& operators, X509* siteCertificate);

// Records the operator certificate for the operator's own site, in one
// transaction: the certificate (the operator's publisher certificate when the
// operator's row has none) and, as supporting the site's content, it and the
// site certificate. A master operator has no site of its own (ExceptionPL).
void RecordOperatorSite(DatabaseConnection& connection, const std::string& operatorName, X509* certificate,
                        const MastheadOperatorList& operators, X509* siteCertificate);

// Makes a custom site with the operator as its creator and owner, and
// returns the owner's role certificate. The certificate is made before
// anything is written; the site and the owner's grant (the role certificate
// with the site's certificates as its supporting certificates) are written
// in one transaction. ExceptionPL for a name that is not a valid site name,
// a site that exists, or an operator without an account in the database.
AutoX509 CreateCustomSite(DatabaseConnection& connection, const CustomSiteRequest& request,
                          const std::string& ownerName, X509* ownerCertificate, const MastheadOperatorList& operators,
                          const SiteCredentials& site);

// Gives an operator the owner or the user role in an existing custom site
// (a grant it already has on this server is renewed) and returns the role
// certificate. ExceptionPL for a site that does not exist or an operator
// without an account.
AutoX509 GrantCustomSiteRole(DatabaseConnection& connection, const std::string& siteName,
                             const std::string& operatorName, bool owner, X509* operatorCertificate,
                             const MastheadOperatorList& operators, const SiteCredentials& site);

// The role certificates of a custom site's writers, which its propagation
// carries; ExceptionPL for a site that does not exist.
std::shared_ptr<AutoX509Stack> LoadCustomSiteWriters(DatabaseConnection& connection, const std::string& siteName,
                                                     CustomSiteName& name);
