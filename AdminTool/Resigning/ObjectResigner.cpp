/*
 * Splits the work into an examination and a change. The constructor verifies every object that has
 * signed text and every non-empty site action, hands each result to the policy and files the
 * outcome in the resign, delete and site lists, together with the text each signature covered. It
 * writes nothing. ResignAll then walks those lists inside one transaction, loading each object or
 * site record afresh but signing the text kept from the examination. Do is the route in from a
 * propagation run: it reads the credentials from files and calls ResignAll.
 */
#include "AdminTool/Resigning/ObjectResigner.h"

#include "AdminTool/Propagation/ObjectSigners.h"
#include "Database/Interface/ODBCTransaction.h"
#include "Database/Objects/SiteNames.h"
#include "Database/Queries/Objects/ObjectVersions.h"
#include "Database/Queries/Signing/ObjectSigning.h"
#include "Database/Queries/Sites/SiteWrites.h"
#include "Database/SignedFields/SMIMEFields.h"
#include "Sharewell/OpenSSL/Certificates.h"
#include "Sharewell/OpenSSL/SignaturePolicy.h"
#include "Sharewell/OpenSSL/SignedContentVerifier.h"
#include "Sharewell/OpenSSL/VerifySignedText.h"
#include "Sharewell/Pipeline/LineMaker.h"
#include "Sharewell/Pipeline/StringReceiver.h"
#include "Sharewell/Signing/SMIMESigning.h"
#include "Sharewell/Trust/MastheadSignaturePolicy.h"
#include "Windows/Certificates/CertificateFiles.h"
#include "Windows/Certificates/PrivateKeyFiles.h"

// Rests on the verified flag alone, so a check that threw an exception leads to Resign just like a
// wrong signature. This policy never answers Delete.
ResigningDecision ResignAllInvalidSignatures::ClassifyObject(const DatabaseObject&,
                                                             const SignatureVerificationResult& result) {
    return result.IsVerified() ? ResigningDecision::Keep : ResigningDecision::Resign;
}

ResigningDecision ResignAllInvalidSignatures::ClassifySiteSubscription(const SiteRecord&,
                                                                       const SignatureVerificationResult& result) {
    return result.IsVerified() ? ResigningDecision::Keep : ResigningDecision::Resign;
}

// There is no Delete for a site action. The resigner compares the answer with Resign only, so
// Delete would have the same effect as Keep.
ResigningDecision ResignAllUserContent::ClassifySiteSubscription(const SiteRecord&,
                                                                 const SignatureVerificationResult& result) {
    return IsSignedByCertificate(result, certificate_) ? ResigningDecision::Resign : ResigningDecision::Keep;
}

ResigningDecision ResignAllUserContent::ClassifyObject(const DatabaseObject& object,
                                                       const SignatureVerificationResult& result) {
    // Comes first because the two questions below are about the removed certificate and its
    // content, and must not decide over objects somebody else signed. The verified flag is not
    // consulted in this policy.
    if (!IsSignedByCertificate(result, certificate_)) return ResigningDecision::Keep;
    if (IsAdministratorCertificate(certificate_)) return ResigningDecision::Resign;
    // Reached only for a certificate that is not an administrator's: its custom site content is
    // kept alive by a new signature, its other content falls through to Delete.
    if (SMIMEFields(object).GetPropagationSite().IsCustomSite()) return ResigningDecision::Resign;
    return ResigningDecision::Delete;
}

bool IsSignedByCertificate(const SignatureVerificationResult& result, X509* certificate) {
    for (const AutoX509Stack& chain : result.GetSignerChains()) {
        // Only position 0 of a chain, the signer itself, is compared. With a chain of signer,
        // issuer and root, passing the issuer's certificate gives false. The size is tested first
        // because an empty chain has no position 0.
        if (chain.Size() > 0 && SameCertificateIdentity(chain.At(0), certificate)) return true;
    }
    return false;
}

namespace {

// The certificates of a masthead's signer chains; none when the text is not
// a masthead this installation can read.
AutoX509Stack MastheadCertificates(const std::string& text) {
    AutoX509Stack certificates;
    MastheadItem masthead;
    try {
        masthead.LoadText(ConstData(text), MastheadKindAll, MastheadTrustAnchors::GetInstance());
    } catch (const std::exception&) {
        return certificates;
    }
    // The chains are flattened into one stack. Their order no longer matters, since the callers
    // use the certificates only as material for completing other chains.
    for (const AutoX509Stack& chain : masthead.GetSignatureResult().GetSignerChains()) {
        for (std::size_t i = 0; i < chain.Size(); ++i) certificates.PushUnique(chain.At(i));
    }
    return certificates;
}

// Verifies a site's action; the content it covers (CR LF lines) goes to
// `content`. An exception of the check gives a result that is not verified.
SignatureVerificationResult VerifySiteAction(const std::string& text, const MastheadItem& actionSite,
                                             const AutoX509Stack& supporting, std::string& content) {
    StringReceiver collector(content);
    // Rewrites line ends on the way to the collector: an action signed as "unsubscribe one\n"
    // arrives in the content as "unsubscribe one\r\n".
    LineFlattener lines(ConstData("\r\n"), collector);
    PKCS7SignaturePolicy policy;
    policy.TrustSignerChains(actionSite.GetSignatureResult());
    SignedContentVerifier verifier;
    verifier.AddSupportingCertificates(supporting);
    try {
        VerifySignedText(ConstData(text), lines, verifier, policy);
        return verifier.GetResult();
    } catch (const std::exception&) {
        // Takes the verifier's own result instead of a blank one, so that signer chains it has
        // already gathered still reach the policy, which may decide by signer. Only the flag is
        // forced to false.
        SignatureVerificationResult result = verifier.GetResult();
        result.SetVerified(false);
        return result;
    }
}

}  // namespace

// The policy, objects, sites and masthead are used during construction only and no reference to
// them is kept. The custom site map is different: it holds plain pointers, so the certificate
// stacks behind it must live until ResignAll has finished.
ObjectResigner::ObjectResigner(ObjectResigningPolicy& policy, const std::vector<DatabaseObject>& objects,
                               const SiteRecordMap& sites, const MastheadItem& masthead,
                               const CertificateStoreCollection& certificates,
                               CustomSiteCertificateMap customSiteCertificates)
    : customSiteCertificates_(std::move(customSiteCertificates)) {
    for (const DatabaseObject& object : objects) {
        const SMIMEFields fields(object);
        // An object without signed text never reaches the policy and therefore ends up in neither
        // list.
        if (fields.GetSignedText().empty()) continue;
        std::string content;
        StringReceiver collector(content);
        LineFlattener lines(ConstData("\r\n"), collector);
        SignedContentVerifier verifier;
        verifier.AddSupportingCertificates(*GetSupportingCertificates(certificates, fields.GetPropagationSite()));
        // Declared outside the try block because both ways out of the check must fill it: the
        // policy is asked after a failed check too. The text collected from an object that does
        // not verify is what a Resign decision will sign.
        SignatureVerificationResult result;
        try {
            fields.VerifyWith(masthead, false, verifier, lines);
            result = verifier.GetResult();
        } catch (const std::exception&) {
            result = verifier.GetResult();
            result.SetVerified(false);
        }
        // Just the key is kept, not the object. ResignAll loads the object again by ID and Patchel
        // flag before changing it.
        const ObjectKey key(object.ID, object.IsPatchel);
        switch (policy.ClassifyObject(object, result)) {
            case ResigningDecision::Resign: resign_.emplace_back(key, content); break;
            case ResigningDecision::Delete: delete_.push_back(key); break;
            case ResigningDecision::Keep: break;
        }
    }
    for (const auto& [id, record] : sites) {
        const AutoX509Stack supporting = MastheadCertificates(record.Masthead);
        SiteItem item;
        item.site = id;
        // One flag for both actions: if either is to be signed again, the site is listed once,
        // with the contents of both.
        bool resign = false;
        if (!record.SubscribeSMIME.empty()) {
            const SignatureVerificationResult result =
                VerifySiteAction(record.SubscribeSMIME, masthead, supporting, item.subscription);
            resign = policy.ClassifySiteSubscription(record, result) == ResigningDecision::Resign;
        }
        if (!record.UnsubscribeSMIME.empty()) {
            const SignatureVerificationResult result =
                VerifySiteAction(record.UnsubscribeSMIME, masthead, supporting, item.unsubscription);
            // The policy call stands on the left of the "or" so that it is made whatever the first
            // action gave, while an earlier Resign survives. For example, Resign for the
            // subscription and Keep for the unsubscription give false || true, and the site is
            // listed.
            resign = policy.ClassifySiteSubscription(record, result) == ResigningDecision::Resign || resign;
        }
        if (resign) sites_.push_back(std::move(item));
    }
}

bool ObjectResigner::Do(PropagationHelper& context) {
    const CredentialSet& credentials = context.GetCredentials();
    const AutoX509 certificate = ReadX509File(credentials.GetSiteCertificateFile());
    const AutoEVPKey key = ReadPrivateKeyFile(credentials.GetSiteKeyFile(), context.GetSiteKeyPassword());
    // The site certificate is passed twice, as the signer and as the issuer. The two holders above
    // own the certificate and the key, so they have to stay in scope until this call returns.
    return ResignAll(certificate.Get(), key.Get(), certificate.Get(), context.GetMasthead(), context.GetConnection());
}

bool ObjectResigner::ResignAll(X509* signer, EVP_PKEY* key, X509* siteCertificate, const MastheadItem& masthead,
                               DatabaseConnection& connection) {
    // Must be opened before the first change. An exception from any step below skips Commit, and
    // the changes made so far are undone. The lists are only read here, so the same resigner can
    // be run again after a failure.
    ODBCTransaction transaction(connection.GetODBCHandle());
    for (const ObjectKey& item : delete_) {
        DatabaseObject object = LoadObject(connection, kActionSiteName, item.first, item.second);
        MoveObjectToTrash(connection, object);
    }
    for (const auto& [item, content] : resign_) {
        ResignObject(item, content, signer, key, siteCertificate, masthead, connection);
    }
    for (const SiteItem& item : sites_) ResignSiteSubscription(item, signer, key, siteCertificate, connection);
    transaction.Commit();
    // There is no false result: failures leave as exceptions.
    return true;
}

void ObjectResigner::ResignObject(const ObjectKey& key, const std::string& content, X509* signer, EVP_PKEY* signingKey,
                                  X509* siteCertificate, const MastheadItem& masthead, DatabaseConnection& connection) {
    DatabaseObject object = LoadObject(connection, kActionSiteName, key.first, key.second);
    SMIMEFields fields(object);
    // Read from the object as it is now stored; it decides below whether custom site certificates
    // are needed, and it is passed on to the signing.
    const PropagationSite site = fields.GetPropagationSite();
    ObjectSigner objectSigner;
    objectSigner.sign = MakeSMIMETextSigner();
    objectSigner.certificate = signer;
    objectSigner.key = signingKey;
    objectSigner.issuer = siteCertificate;
    if (site.IsCustomSite()) {
        const auto found = customSiteCertificates_.find(site.GetCustomSiteName().GetDecoratedName());
        // A custom site without an entry in the map is no error: the signer's certificate field
        // keeps its initial value and the object is signed all the same.
        if (found != customSiteCertificates_.end()) objectSigner.customSiteCertificates = found->second;
    }
    SignWithFields(connection, object, fields, content, site, objectSigner, masthead);
    CheckInObject(connection, object);
}

void ObjectResigner::ResignSiteSubscription(const SiteItem& item, X509* signer, EVP_PKEY* signingKey,
                                            X509* siteCertificate, DatabaseConnection& connection) {
    SiteRecordMap sites;
    // The last argument includes deleted sites. Without it a site that was unsubscribed would not
    // be found below, and the whole run would end in the exception.
    GetSites(connection, sites, true);
    const auto found = sites.find(item.site);
    if (found == sites.end()) throw ExceptionPL("The site " + std::to_string(item.site) + " is no longer known.");
    const SiteRecord& record = found->second;
    // These certificates travel with the new signatures so that a verifier can complete the
    // signer's chain. The stack is handed over by address and must outlive both signing calls.
    AutoX509Stack certificates = MastheadCertificates(record.Masthead);
    certificates.PushUnique(siteCertificate);
    SMIMESigner smime;
    smime.certificate = signer;
    smime.key = signingKey;
    smime.extraCertificates = &certificates;
    smime.digest = GetSigningDigest();
    // The emptiness tests keep a missing action missing. Signing an empty text would store a
    // signed message where the site had none.
    const std::string subscription =
        item.subscription.empty() ? std::string() : SignTextSMIME(ConstData(item.subscription), smime, "actionsite");
    const std::string unsubscription = item.unsubscription.empty()
                                           ? std::string()
                                           : SignTextSMIME(ConstData(item.unsubscription), smime, "actionsite");
    // The state just read from the database picks the call. For a live site the URL, name,
    // masthead and group are passed back as they were read, so only the two action texts are new.
    // The unsubscribe call takes the unsubscription alone.
    if (record.IsDeleted) {
        UnsubscribeSite(connection, record.SiteURL, unsubscription);
    } else {
        SubscribeSite(connection, item.site, record.SiteURL, record.UndecoratedName, record.Masthead, subscription,
                      unsubscription, record.SubscriptionGroup);
    }
}
