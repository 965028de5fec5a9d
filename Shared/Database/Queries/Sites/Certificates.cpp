/*
 * Keeps signing certificates, their links to propagation sites and their revocation lists in step
 * with the database. Certificates are stored as DER and found by their SHA-1 bytes, and the site
 * links hold that hash and not the certificate itself. Reading a site's certificates therefore
 * joins both tables, and a link yields nothing until its certificate has been added too.
 * Revocation lists travel in both directions within one call, while the other functions either
 * read or write.
 */
#include "Database/Queries/Sites/Certificates.h"

#include <openssl/x509.h>

#include "Database/Interface/ODBCBinding.h"
#include "Database/Queries/Objects/ObjectRows.h"
#include "Sharewell/Log/RequirementCheck.h"
#include "Sharewell/OpenSSL/Certificates.h"
#include "Sharewell/OpenSSL/OpenSSLInitializer.h"
#include "Sharewell/OpenSSL/Revocation.h"

namespace {

std::string OneLineName(const X509_NAME* name) {
    // With a null buffer OpenSSL allocates the text itself, so it has to be copied and then
    // released with OPENSSL_free, which accepts null as well.
    char* text = X509_NAME_oneline(name, nullptr, 0);
    std::string line = text != nullptr ? text : "";
    OPENSSL_free(text);
    // Cuts the name to the 2048 that AddCertificate binds for its name parameters, so an overlong
    // name is stored shortened.
    return line.substr(0, 2048);
}

std::string SHA1Bytes(const X509* certificate) { return GetCertificateSHA1Hash(certificate).GetData().ToString(); }

}  // namespace

PropagationSite PropagationSiteFromRow(const std::string& siteTag, int siteType) {
    switch (siteType) {
        case PropagationSite::MasterAction: return PropagationSite::MasterActionSite();
        case PropagationSite::Operator: return PropagationSite::OperatorSite(siteTag);
        case PropagationSite::Custom: return PropagationSite::CustomSite(CustomSiteName(siteTag));
        default: REQUIREMENT(false); return PropagationSite::MasterActionSite();
    }
}

// The tag alone does not identify a site: an operator and a custom site may both be called "jane".
// It has to be used together with the site's kind.
std::string SiteTagOf(const PropagationSite& site) {
    if (site.IsOperatorSite()) return site.GetOperatorName();
    if (site.IsCustomSite()) return site.GetCustomSiteName().GetName();
    return "ActionSite";
}

void GetCertificateStoreCollection(DatabaseConnection& connection, CertificateStoreCollection& collection) {
    OpenSSLInitializer::Instance();
    // Emptied before the query, so if a certificate fails to parse, the caller is left with the
    // rows read so far and not with the earlier contents.
    collection.clear();
    ODBCStatement statement(connection.GetODBCHandle());
    statement.ExecuteDirect(
        "select SiteType, SiteTag, Certificate \nfrom SITE_SUPPORTING_CERTIFICATES S inner join CERTIFICATES C \n"
        "on S.SHA1Hash = C.SHA1Hash \n");
    ODBCColumnReader columns(statement);
    while (columns.Fetch()) {
        // Columns are read in the order of the select list. The type gets its own statement
        // because C++ does not fix the order in which the arguments of one call are evaluated.
        const int type = columns.SmallInteger();
        const PropagationSite site = PropagationSiteFromRow(MemoryText(columns.Text()), type);
        const AutoX509 certificate = CreateX509FromDER(ConstData(columns.Bytes()));
        // Indexing creates a null entry for a site seen for the first time, and the reference lets
        // the next line fill it in place. Later rows of that site add to the same stack.
        std::shared_ptr<AutoX509Stack>& stack = collection[site];
        if (!stack) stack = std::make_shared<AutoX509Stack>();
        stack->Push(certificate.Get());
    }
}

void UpdateCertificateRevocations(DatabaseConnection& connection, CRLStore& store) {
    OpenSSLInitializer::Instance();
    AutoX509Stack certificates;
    // Mirrors the lists the database holds, apart from `store`, which mixes them with the
    // caller's. Comparing against the mirror tells whether a write is needed.
    CRLStore stored;
    {
        // The inner block ends the select's statement before the update calls below open their own
        // on the same connection.
        ODBCStatement statement(connection.GetODBCHandle());
        statement.ExecuteDirect("select Certificate, Revocations from CERTIFICATES");
        ODBCColumnReader columns(statement);
        while (columns.Fetch()) {
            const AutoX509 certificate = CreateX509FromDER(ConstData(columns.Bytes()));
            certificates.Push(certificate.Get());
            const std::optional<std::string> revocations = columns.OptionalBytes();
            // A certificate without a list was already pushed above, so it can still be found as
            // the issuer of a list from the store.
            if (!revocations) continue;
            const AutoX509CRL list = CreateX509CRLFromDER(ConstData(*revocations));
            AutoX509Stack supporting;
            supporting.Push(certificate.Get());
            store.AddCRL(list, supporting);
            stored.AddCRL(list, supporting);
        }
    }
    const AutoX509CRLStack lists = store.GetCRLs();
    for (std::size_t i = 0; i < lists.Size(); ++i) {
        X509_CRL* list = lists.At(i);
        X509* issuer = FindCRLIssuer(list, certificates.Get());
        // The issuer is not among the database's certificates, so there is no row to hold this
        // list.
        if (issuer == nullptr) continue;
        const AutoX509CRL newest = stored.FindNewestCRL(issuer);
        // With no stored list any list is written; otherwise it must be newer. A list that just
        // came from the database is not newer than itself, so it causes no write.
        if (newest && !IsCRLNewer(list, newest.Get())) continue;
        ODBCStatement statement(connection.GetODBCHandle());
        ODBCParameters parameters(statement);
        parameters.Bytes(SHA1Bytes(issuer));
        parameters.Bytes(EncodeCRLDER(list));
        statement.ExecuteDirect("{call certificates_updateRevocations( ?, ? )}");
        AutoX509Stack supporting;
        supporting.Push(issuer);
        // Notes the write in the mirror, so that an older list of the same issuer later in the
        // loop cannot replace it. If lists of day 3 and day 2 come in that order, day 3 is written
        // and day 2 is then compared with day 3 and skipped.
        stored.AddCRL(AutoX509CRL::Share(list), supporting);
    }
}

void AddCertificate(DatabaseConnection& connection, X509* certificate, const std::optional<std::string>& operatorName) {
    if (certificate == nullptr) throw AttemptToAddNullCertificate();
    OpenSSLInitializer::Instance();
    ODBCStatement statement(connection.GetODBCHandle());
    ODBCParameters parameters(statement);
    parameters.Bytes(SHA1Bytes(certificate));
    parameters.Text(DatabaseText(OneLineName(X509_get_subject_name(certificate))), 2048);
    parameters.Text(DatabaseText(OneLineName(X509_get_issuer_name(certificate))), 2048);
    parameters.Integer(static_cast<std::int32_t>(GetCertificateSerialNumber(certificate)));
    if (operatorName) {
        parameters.Text(DatabaseText(*operatorName), 32);
    } else {
        // Binds a null and does not skip the parameter, because the call has six positions and the
        // certificate bytes must stay in the last one.
        parameters.Text(std::nullopt);
    }
    parameters.Bytes(EncodeX509DER(certificate));
    statement.ExecuteDirect("{call certificates_addCertificate( ?, ?, ?, ?, ?, ? )}");
}

// Stores the hash only and does not check for null itself. Calling AddCertificate first, as
// SignWithFields does, rejects a null certificate and supplies the row that
// GetCertificateStoreCollection joins to.
void AddSupportingCertificate(DatabaseConnection& connection, const PropagationSite& site, X509* certificate) {
    OpenSSLInitializer::Instance();
    ODBCStatement statement(connection.GetODBCHandle());
    ODBCParameters parameters(statement);
    parameters.SmallInteger(static_cast<std::int16_t>(site.GetKind()));
    parameters.Text(DatabaseText(SiteTagOf(site)), 32);
    parameters.Bytes(SHA1Bytes(certificate));
    statement.ExecuteDirect("{call certificates_addSupportingCertificate( ?, ?, ? )}");
}

AutoX509 GetPublisherCertificate(DatabaseConnection& connection, const std::string& operatorName) {
    OpenSSLInitializer::Instance();
    ODBCStatement statement(connection.GetODBCHandle());
    ODBCParameters parameters(statement);
    parameters.Text(DatabaseText(operatorName), 32);
    statement.ExecuteDirect(
        "select C.Certificate \nfrom USERINFO U, CERTIFICATES C \nwhere U.Username = ? \n"
        "  and U.PublisherCertSHA1Hash = C.SHA1Hash \n");
    ODBCColumnReader columns(statement);
    // No row comes back for an unknown operator, for one without a publisher hash, or for a hash
    // that matches no certificate. All three end in the same exception.
    if (!columns.Fetch()) throw UnableToFindCertificate();
    return CreateX509FromDER(ConstData(columns.Bytes()));
}
