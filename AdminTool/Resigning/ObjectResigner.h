#pragma once
// Signing database content again. A policy decides, for every object of the
// action site, whether its signature stays, is made again by the signing
// operator, or the object goes (into the trash), and for every site whether
// its subscription and unsubscription actions are signed again; the
// resigner examines everything first and then makes every change in one
// database transaction, so that a failure on the way leaves the database as
// it was.
//
// Two policies: every object whose signature does not verify is signed
// again; or everything a removed operator signed is handled: an
// administrator's content and any custom-site content is signed again, an
// operator's own content is moved to the trash.

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include <openssl/evp.h>
#include <openssl/x509.h>

#include "AdminTool/Propagation/PropagationDriver.h"
#include "Database/Interface/DatabaseConnection.h"
#include "Database/Objects/DatabaseObject.h"
#include "Database/Propagation/CertificateStoreCollection.h"
#include "Database/Queries/Sites/SiteReads.h"
#include "Sharewell/OpenSSL/OpenSSLHolders.h"
#include "Sharewell/OpenSSL/SignatureVerificationResult.h"
#include "Sharewell/Trust/MastheadItem.h"

enum class ResigningDecision { Keep = 0, Resign = 1, Delete = 2 };

class ObjectResigningPolicy {
public:
    virtual ~ObjectResigningPolicy() = default;
    virtual ResigningDecision ClassifyObject(const DatabaseObject& object,
                                             const SignatureVerificationResult& result) = 0;
    // Resign or Keep for one of a site's two actions.
    virtual ResigningDecision ClassifySiteSubscription(const SiteRecord& site,
                                                       const SignatureVerificationResult& result) = 0;
};

// Signs again whatever does not verify.
class ResignAllInvalidSignatures : public ObjectResigningPolicy {
public:
    ResigningDecision ClassifyObject(const DatabaseObject& object, const SignatureVerificationResult& result) override;
    ResigningDecision ClassifySiteSubscription(const SiteRecord& site,
                                               const SignatureVerificationResult& result) override;
};

// Handles what the certificate's owner signed (the certificate is not owned).
class ResignAllUserContent : public ObjectResigningPolicy {
public:
    explicit ResignAllUserContent(X509* removedCertificate) : certificate_(removedCertificate) {}
    ResigningDecision ClassifyObject(const DatabaseObject& object, const SignatureVerificationResult& result) override;
    ResigningDecision ClassifySiteSubscription(const SiteRecord& site,
                                               const SignatureVerificationResult& result) override;

private:
    X509* certificate_;
};

// Whether the first certificate of one of the result's signer chains is the
// certificate.
bool IsSignedByCertificate(const SignatureVerificationResult& result, X509* certificate);

// Custom site name (decorated) to the role certificates its content is signed with.
using CustomSiteCertificateMap = std::map<std::string, const AutoX509Stack*>;

class ObjectResigner : public PropagationTask<bool> {
public:
    // Verifies every object with a signature (an exception of the check
    // counts as a signature that does not verify) and asks the policy; then
    // each site's non-empty subscription and unsubscription actions, signed
    // by operators of the action site (the masthead's signers are trusted;
    // the certificates of the site's own masthead may complete a chain).
    ObjectResigner(ObjectResigningPolicy& policy, const std::vector<DatabaseObject>& objects,
                   const SiteRecordMap& sites, const MastheadItem& masthead,
                   const CertificateStoreCollection& certificates, CustomSiteCertificateMap customSiteCertificates);

    // As a propagation task: the signer is the run's site credentials.
    bool Do(PropagationHelper& context) override;

    // In one transaction: moves the objects to delete into the trash, then
    // signs the others again with the signer (issued by the site
    // certificate) and checks them in, and signs the sites' actions again
    // (an empty one stays empty; a subscribed site stays subscribed, a
    // deleted one deleted). Any failure rolls everything back and passes on.
    bool ResignAll(X509* signer, EVP_PKEY* key, X509* siteCertificate, const MastheadItem& masthead,
                   DatabaseConnection& connection);

    using ObjectKey = std::pair<std::uint32_t, bool>;  // ID, is a Patchel
    // The objects to sign again with the content their signature covers
    // (CR LF lines), and those to delete, in the order examined.
    const std::vector<std::pair<ObjectKey, std::string>>& GetResignList() const { return resign_; }
    const std::vector<ObjectKey>& GetDeleteList() const { return delete_; }
    // The sites to sign again with the contents of their two actions.
    struct SiteItem {
        SiteID site = 0;
        std::string subscription;
        std::string unsubscription;
    };
    const std::vector<SiteItem>& GetSiteResignList() const { return sites_; }

private:
    void ResignSiteSubscription(const SiteItem& item, X509* signer, EVP_PKEY* signingKey, X509* siteCertificate,
                                DatabaseConnection& connection);

    void ResignObject(const ObjectKey& key, const std::string& content, X509* signer, EVP_PKEY* signingKey,
                      X509* siteCertificate, const MastheadItem& masthead, DatabaseConnection& connection);

    std::vector<std::pair<ObjectKey, std::string>> resign_;
    std::vector<ObjectKey> delete_;
    std::vector<SiteItem> sites_;
    CustomSiteCertificateMap customSiteCertificates_;
};
