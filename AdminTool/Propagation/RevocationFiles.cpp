/*
 * Keeps the stored revocation files of a site in step with the lists in the store.
 * MaybeUpdateRevocationFile refreshes the store, writes its lists to a temporary file and compares
 * that byte for byte with the stored list object. Only on a difference does it store the new list
 * and pass the same file to UpdateRevocationFile, which parses it and signs a new message around
 * it. Both results go through StoreSiteFile, so a site keeps one object per file name and gains
 * versions of it.
 */
#include "AdminTool/Propagation/RevocationFiles.h"

#include <optional>

#include "Database/Objects/SiteNames.h"
#include "Database/Queries/Objects/ObjectVersions.h"
#include "Database/Queries/Objects/SiteFiles.h"
#include "Database/Queries/Sites/Certificates.h"
#include "Sharewell/Files/FileLocation.h"
#include "Sharewell/Files/TemporaryFiles.h"
#include "Sharewell/Files/WholeFiles.h"
#include "Sharewell/Log/PerformanceScope.h"
#include "Sharewell/OpenSSL/CRLStore.h"
#include "Sharewell/Signing/SMIMESigning.h"
#include "Windows/RevocationStore/CRLSetEncoding.h"

namespace {

// Changing this text does not by itself renew messages already stored, because
// MaybeUpdateRevocationFile compares the lists and not the message.
constexpr char kRevocationText[] = "VNT Revocation Information.";

// Stores the file as the contents of the site file of the name: a new
// object when there is none, else a new version of the latest one.
void StoreSiteFile(DatabaseConnection& connection, const std::string& name, const FileLocation& file) {
    const std::optional<DatabaseObject> existing = FindSiteFile(connection, kActionSiteName, name);
    if (!existing) {
        CreateSiteFile(connection, kActionSiteName, name, file);
        return;
    }
    // The search result supplies just the ID here. The object is loaded again by that ID, and the
    // loaded one is checked in with the new contents.
    DatabaseObject object = LoadObject(connection, kActionSiteName, existing->ID, false);
    CheckInObject(connection, object, file);
}

}  // namespace

void MaybeUpdateRevocationFile(DatabaseConnection& connection, X509* siteCertificate, EVP_PKEY* siteKey,
                               const AutoX509Stack* extraCertificates, const std::string& siteTag, CRLStore* store) {
    PerformanceScope scope("MaybeUpdateRevocationFile");
    CRLStore& lists = store != nullptr ? *store : CRLStore::GetInstance();
    const std::string name = siteTag + "Revocations.crl";
    const TemporaryFile current;
    const std::optional<DatabaseObject> existing = FindSiteFile(connection, kActionSiteName, name);
    // Without a stored list nothing is written to current, and the comparison below is skipped as
    // well, so a first run stores both files.
    if (existing) WriteBlobFieldToFile(connection, *existing, current.GetLocation());

    // This has to come before the lists are written out, or revocations new in the database would
    // be absent from the comparison and from the signed message.
    UpdateCertificateRevocations(connection, lists);
    const TemporaryFile fresh;
    WriteBytesToFile(ConstData(WriteX509CRLStack(lists.GetCRLs().Get())), fresh.GetLocation());
    if (existing && FilesIdentical(current.GetLocation(), fresh.GetLocation())) return;
    StoreSiteFile(connection, name, fresh.GetLocation());
    UpdateRevocationFile(connection, siteCertificate, siteKey, extraCertificates, fresh.GetLocation(), siteTag);
}

void UpdateRevocationFile(DatabaseConnection& connection, X509* siteCertificate, EVP_PKEY* siteKey,
                          const AutoX509Stack* extraCertificates, const FileLocation& listFile,
                          const std::string& siteTag) {
    PerformanceScope scope("UpdateRevocationFile");
    // The lists come from the file and not from a store, so the signature carries the very set
    // that the caller compared and stored.
    const AutoX509CRLStack lists = ReadX509CRLStack(ConstData(ReadFileToString(listFile)));
    const TemporaryFile text;
    WriteBytesToFile(ConstData(kRevocationText), text.GetLocation());
    const TemporaryFile message;
    SMIMESigner signer;
    signer.certificate = siteCertificate;
    signer.key = siteKey;
    signer.extraCertificates = extraCertificates;
    signer.digest = GetSigningDigest();
    SignFileSMIME(text.GetLocation(), message.GetLocation(), signer, &lists);
    StoreSiteFile(connection, siteTag + "Revocations.dat", message.GetLocation());
}
