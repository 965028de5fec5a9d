/*
 * Loads the site's certificates and private key, checks that they belong together and builds
 * signers from them. Each failure throws from the constructor, so an existing object has a
 * matching pair.
 */
#include "AdminTool/UserManagement/OperatorSigning.h"

#include "Database/Schema/DatabaseIdentity.h"
#include "Sharewell/OpenSSL/Certificates.h"
#include "Sharewell/Signing/CertificateBuilding.h"
#include "Windows/Certificates/PrivateKeyFiles.h"

SiteSigningCredentials::SiteSigningCredentials(DatabaseConnection& connection, const FileLocation& keyFile,
                                               const std::string& password) {
    certificates_ = ReadX509PEMText(ConstData(GetAdminField(connection, "SiteCertificate")));
    if (certificates_.Size() == 0) throw ExceptionPL("The database holds no site certificate.");
    // The first certificate is the site's own; with three in the text, the second and third become
    // issuers.
    for (std::size_t i = 1; i < certificates_.Size(); ++i) issuers_.Push(certificates_.At(i));
    try {
        key_ = ReadPrivateKeyFile(keyFile, ConstData(password));
    } catch (...) {
        throw ExceptionPL("Incorrect password or error reading private key file");
    }
    CheckCertificateMatchesKey(certificates_.At(0), key_.Get());
}

SMIMESigner SiteSigningCredentials::Signer() const {
    SMIMESigner signer;
    signer.certificate = GetCertificate();
    signer.key = GetKey();
    // Points into this object, which must therefore outlive the signer.
    signer.extraCertificates = &issuers_;
    signer.digest = GetSigningDigest();
    return signer;
}

UserRecordSigner SiteSigningCredentials::RecordSigner() const {
    const SMIMESigner signer = Signer();
    // Copying the signer still leaves its pointer to issuers_, so the credentials must outlive
    // this function too.
    return [signer](const std::string& text) {
        return SignBytesSMIME(ConstData(CanonicalText(ConstData(text))), signer, nullptr);
    };
}
