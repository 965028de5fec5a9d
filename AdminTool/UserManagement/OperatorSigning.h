#pragma once
// The site's signing credentials for one operation: the site key read from
// its file with the password and checked against the site certificate of the
// admin field "SiteCertificate" (the certificates after it are the
// authority that issued it, carried along in every signature).

#include <string>

#include "Database/Interface/DatabaseConnection.h"
#include "Database/Queries/Operators/Operators.h"
#include "Sharewell/Files/FileLocation.h"
#include "Sharewell/OpenSSL/OpenSSLHolders.h"
#include "Sharewell/Signing/SMIMESigning.h"

class SiteSigningCredentials {
public:
    // ExceptionPL "Incorrect password or error reading private key file"
    // when the key does not open; CertificateDoesNotMatchPrivateKey when it
    // is not the site certificate's.
    SiteSigningCredentials(DatabaseConnection& connection, const FileLocation& keyFile, const std::string& password);

    X509* GetCertificate() const { return certificates_.At(0); }
    EVP_PKEY* GetKey() const { return key_.Get(); }
    const AutoX509Stack& GetIssuers() const { return issuers_; }
    // A signer with the site certificate, its issuers along.
    SMIMESigner Signer() const;
    // Signs operators' user records.
    UserRecordSigner RecordSigner() const;

private:
    AutoX509Stack certificates_;
    AutoX509Stack issuers_;
    AutoEVPKey key_;
};
