#include "AdminTool/Propagation/ActionSiteEntryPoints.h"

#include "AdminTool/Masthead/MastheadWriter.h"
#include "Database/Objects/SiteNames.h"
#include "Database/Queries/Sites/AdminFields.h"
#include "Database/Queries/Sites/SiteReads.h"
#include "Database/Queries/Sites/SiteWrites.h"
#include "Sharewell/Files/TemporaryFiles.h"
#include "Sharewell/Files/WholeFiles.h"
#include "Sharewell/OpenSSL/CRLStore.h"
#include "Sharewell/OpenSSL/Certificates.h"
#include "Windows/Certificates/PrivateKeyFiles.h"

namespace {

void RequireSiteKey(const FileLocation& siteKeyFile, ConstData password) {
    if (!CheckPrivateKeyPassword(siteKeyFile, password)) {
        throw ExceptionPL("Incorrect password or error reading private key file");
    }
}

}  // namespace

void StoreActionSiteMasthead(DatabaseConnection& connection, const FileLocation& mastheadFile,
                             const FileLocation& siteKeyFile, ConstData siteKeyPassword,
                             const SubscriptionActionMaker& makeSubscription) {
    SetAdminFieldFromFile(connection, "Masthead", mastheadFile);
    ActionSiteMastheadItem masthead;
    masthead.Load(mastheadFile);
    RequireSiteKey(siteKeyFile, siteKeyPassword);
    const std::string subscription = makeSubscription ? makeSubscription(masthead, mastheadFile) : std::string();
    SubscribeSite(connection, static_cast<SiteID>(masthead.GetSiteID()), masthead.GetGatherURL(), kActionSiteName,
                  masthead.GetText(), subscription, std::string(), std::string());
}

void ReissueMasthead(DatabaseConnection& connection, const MastheadParameters& parameters,
                     const std::vector<OperatorListEntry>& operators, const FileLocation& siteKeyFile,
                     ConstData siteKeyPassword, const SubscriptionActionMaker& makeSubscription) {
    const TemporaryFile certificateFile;
    SaveAdminFieldToFile(connection, "SiteCertificate", certificateFile.GetLocation());
    const AutoX509Stack certificates = ReadX509FileCertificates(certificateFile.GetLocation());
    X509* site = certificates.At(0);
    AutoX509Stack issuers;
    for (std::size_t i = 1; i < certificates.Size(); ++i) issuers.Push(certificates.At(i));
    // The site certificate's own list (its revoked operators) and those of
    // the authorities above it.
    AutoX509CRLStack lists;
    if (const AutoX509CRL own = CRLStore::GetInstance().FindNewestCRL(site)) lists.Push(own);
    for (std::size_t i = 0; i < issuers.Size(); ++i) {
        const AutoX509CRL newest = CRLStore::GetInstance().FindNewestCRL(issuers.At(i));
        if (newest) lists.Push(newest);
    }
    RequireSiteKey(siteKeyFile, siteKeyPassword);
    const AutoEVPKey key = ReadPrivateKeyFile(siteKeyFile, siteKeyPassword);
    const TemporaryFile masthead;
    WriteActionSiteMasthead(masthead.GetLocation(), parameters, operators, site, key.Get(), &lists, &issuers);
    StoreActionSiteMasthead(connection, masthead.GetLocation(), siteKeyFile, siteKeyPassword, makeSubscription);
}
