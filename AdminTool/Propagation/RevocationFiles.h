#pragma once
// The revocation information of each propagated site, kept as two file
// objects of the action site: "<tag>Revocations.crl", the revocation lists
// of the deployment as one set, and "<tag>Revocations.dat", the text "VNT
// Revocation Information." signed with the site's credentials and carrying
// those lists in its signature. Both are rewritten only when the lists
// changed. The export does not copy them; the driver brings them up to date
// before each site is exported.

#include <string>

#include <openssl/evp.h>
#include <openssl/x509.h>

#include "Database/Interface/DatabaseConnection.h"
#include "Sharewell/OpenSSL/OpenSSLHolders.h"

class CRLStore;
class FileLocation;

// Adds the database's revocation lists to the store, writes the store's lists
// as a set, and when that differs from the list file object (or there is
// none) stores it and rewrites the signed message. The store is the
// process-wide one unless given.
void MaybeUpdateRevocationFile(DatabaseConnection& connection, X509* siteCertificate, EVP_PKEY* siteKey,
                               const AutoX509Stack* extraCertificates, const std::string& siteTag,
                               CRLStore* store = nullptr);

// Signs "VNT Revocation Information." with the lists of the file and stores
// it as the message file object of the site.
void UpdateRevocationFile(DatabaseConnection& connection, X509* siteCertificate, EVP_PKEY* siteKey,
                          const AutoX509Stack* extraCertificates, const FileLocation& listFile,
                          const std::string& siteTag);
