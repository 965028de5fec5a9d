#include "AdminTool/Propagation/OperatorAndCustomSites.h"

#include "Database/Interface/DatabaseQueryErrors.h"
#include "Database/Interface/ODBCTransaction.h"
#include "Database/Propagation/PropagationSite.h"
#include "Database/Queries/Operators/Operators.h"
#include "Database/Queries/Sites/Certificates.h"
#include "Database/Queries/Sites/CustomSites.h"
#include "Sharewell/Base/Exceptions.h"
#include "Sharewell/Base/TextCompare.h"
#include "Sharewell/OpenSSL/Certificates.h"
#include "Sharewell/OpenSSL/OpenSSLErrors.h"
#include "Sharewell/Time/Clock.h"
#include "Windows/Certificates/CustomSiteCertificates.h"
#include "Windows/Certificates/OperatorCertificates.h"

namespace {

bool IssuedBy(X509* certificate, X509* issuer) {
    if (CompareCertificateNames(X509_get_issuer_name(certificate), X509_get_subject_name(issuer)) != 0) return false;
    EVP_PKEY* key = X509_get0_pubkey(issuer);
    const bool signedByIssuer = key != nullptr && X509_verify(certificate, key) == 1;
    // A refused signature is an answer here, not an error a later call
    // should find in the queue.
    ClearOpenSSLErrors();
    return signedByIssuer;
}

std::int32_t OperatorUserID(DatabaseConnection& connection, const std::string& operatorName) {
    try {
        return GetUserInfo(connection, operatorName).GetUserID();
    } catch (const NothingReturnedFromQuery&) {
        throw ExceptionPL("The operator " + operatorName + " has no account in the database.");
    }
}

// The live custom site of the name; null when there is none.
const CustomSite* FindCustomSite(const CustomSiteMap& sites, const std::string& name) {
    const auto found = sites.find(CustomSiteName(name));
    return found != sites.end() ? &found->second : nullptr;
}

AutoX509 MakeRoleCertificate(const CustomSiteName& site, bool owner, X509* operatorCertificate,
                             const SiteCredentials& credentials) {
    return CreateCustomSiteCertificate(ConstData(site.GetDecoratedName()), owner, operatorCertificate,
                                       credentials.GetSiteCertificate(), credentials.key);
}

}  // namespace

const MastheadOperator& RequireOperatorCertificate(X509* certificate, const std::string& operatorName,
                                                   const MastheadOperatorList& operators, X509* siteCertificate) {
    const MastheadOperator& entry = operators.FindByDatabaseName(ConstData(operatorName));
    if (entry.GetDatabaseName().empty()) throw ExceptionPL("No operator " + operatorName + " in the masthead.");
    const std::optional<std::string> name = GetOperatorDatabaseName(certificate, operators, siteCertificate);
    if (!IssuedBy(certificate, siteCertificate) || !name ||
        !EqualsIgnoringCase(ConstData(*name), ConstData(operatorName))) {
        throw ExceptionPL("The certificate is not an operator certificate of " + operatorName +
                          " issued by the site certificate.");
    }
    return entry;
}

void RecordOperatorSite(DatabaseConnection& connection, const std::string& operatorName, X509* certificate,
                        const MastheadOperatorList& operators, X509* siteCertificate) {
    const MastheadOperator& entry = RequireOperatorCertificate(certificate, operatorName, operators, siteCertificate);
    if (entry.IsMaster()) {
        throw ExceptionPL(operatorName + " is a master operator, whose site is the master action site.");
    }
    const PropagationSite site = PropagationSite::OperatorSite(entry.GetDatabaseName());
    ODBCTransaction transaction(connection.GetODBCHandle());
    AddCertificate(connection, certificate, entry.GetDatabaseName());
    AddCertificate(connection, siteCertificate);
    AddSupportingCertificate(connection, site, certificate);
    AddSupportingCertificate(connection, site, siteCertificate);
    transaction.Commit();
}

AutoX509 CreateCustomSite(DatabaseConnection& connection, const CustomSiteRequest& request,
                          const std::string& ownerName, X509* ownerCertificate, const MastheadOperatorList& operators,
                          const SiteCredentials& site) {
    if (request.name.empty() || !IsValidSiteName(ConstData(request.name))) {
        throw ExceptionPL("Not a valid custom site name: \"" + request.name + "\".");
    }
    RequireOperatorCertificate(ownerCertificate, ownerName, operators, site.GetSiteCertificate());
    CustomSiteMap sites;
    FetchCustomSites(sites, connection);
    if (FindCustomSite(sites, request.name) != nullptr) {
        throw ExceptionPL("The custom site " + request.name + " exists already.");
    }
    const std::int32_t userID = OperatorUserID(connection, ownerName);
    AutoX509 role = MakeRoleCertificate(CustomSiteName(request.name), true, ownerCertificate, site);

    ODBCTransaction transaction(connection.GetODBCHandle());
    WriteCustomSite(connection, request.name, userID, ZonedTime::FromInstant(GetCurrentInstant(), 0),
                    request.readableByAll, request.description);
    InsertCustomSiteWriter(connection, request.name, userID, true, std::nullopt, std::nullopt, role.Get(),
                           site.certificates);
    transaction.Commit();
    return role;
}

AutoX509 GrantCustomSiteRole(DatabaseConnection& connection, const std::string& siteName,
                             const std::string& operatorName, bool owner, X509* operatorCertificate,
                             const MastheadOperatorList& operators, const SiteCredentials& site) {
    RequireOperatorCertificate(operatorCertificate, operatorName, operators, site.GetSiteCertificate());
    CustomSiteMap sites;
    FetchCustomSites(sites, connection);
    const CustomSite* found = FindCustomSite(sites, siteName);
    if (found == nullptr) throw ExceptionPL("No custom site " + siteName + ".");
    const std::int32_t userID = OperatorUserID(connection, operatorName);
    AutoX509 role = MakeRoleCertificate(found->Name, owner, operatorCertificate, site);
    InsertCustomSiteWriter(connection, found->Name.GetName(), userID, owner, std::nullopt, std::nullopt, role.Get(),
                           site.certificates);
    return role;
}

std::shared_ptr<AutoX509Stack> LoadCustomSiteWriters(DatabaseConnection& connection, const std::string& siteName,
                                                     CustomSiteName& name) {
    CustomSiteMap sites;
    FetchCustomSites(sites, connection);
    const CustomSite* found = FindCustomSite(sites, siteName);
    if (found == nullptr) throw ExceptionPL("No custom site " + siteName + ".");
    name = found->Name;
    CustomSiteWriterMap writers;
    FetchCustomSiteWriters(writers, connection);
    auto certificates = std::make_shared<AutoX509Stack>();
    const auto siteWriters = writers.find(name);
    if (siteWriters == writers.end()) return certificates;
    for (const auto& [user, entry] : siteWriters->second) {
        for (const auto& [server, grant] : entry.Grants) {
            const AutoX509Stack read = ReadX509PEMText(ConstData(grant.Certificate));
            for (std::size_t i = 0; i < read.Size(); ++i) certificates->PushUnique(read.At(i));
        }
    }
    return certificates;
}
