#pragma once
// The certificates that sign content (CERTIFICATES, keyed by SHA-1, with the
// newest revocation list known for each) and the supporting certificates of
// each propagation site (SITE_SUPPORTING_CERTIFICATES).

#include <cstdint>
#include <optional>
#include <string>

#include "Database/Interface/DatabaseConnection.h"
#include "Database/Propagation/CertificateStoreCollection.h"
#include "Sharewell/Base/Exceptions.h"
#include "Sharewell/OpenSSL/CRLStore.h"
#include "Sharewell/OpenSSL/OpenSSLHolders.h"

VNT_DECLARE_EXCEPTION(UnableToFindCertificate, DebuggableException);
VNT_DECLARE_EXCEPTION(AttemptToAddNullCertificate, DebuggableException);

// The site of a SITE_SUPPORTING_CERTIFICATES row: type 0 the master action
// site, 1 the operator named by the tag, 2 the custom site named by it; any
// other type is reported as a failed requirement and read as the master
// action site.
PropagationSite PropagationSiteFromRow(const std::string& siteTag, int siteType);
// The tag of a site in those rows: "ActionSite", the operator's name or the
// custom site's name.
std::string SiteTagOf(const PropagationSite& site);

// Clears and fills the collection, certificates of one site in the order the
// server returns them. Certificates that do not parse raise.
void GetCertificateStoreCollection(DatabaseConnection& connection, CertificateStoreCollection& collection);

// Adds the database's revocation lists to the store and writes back, for
// each issuer among the database's certificates, a list of the store that is
// newer than the database's.
void UpdateCertificateRevocations(DatabaseConnection& connection, CRLStore& store);

// Records a certificate (linked to the operator's row when the operator has
// no publisher certificate yet); a certificate already present is kept.
void AddCertificate(DatabaseConnection& connection, X509* certificate,
                    const std::optional<std::string>& operatorName = std::nullopt);
// Records the certificate as supporting the site's content (once).
void AddSupportingCertificate(DatabaseConnection& connection, const PropagationSite& site, X509* certificate);
// The operator's publisher certificate; UnableToFindCertificate without one.
AutoX509 GetPublisherCertificate(DatabaseConnection& connection, const std::string& operatorName);
