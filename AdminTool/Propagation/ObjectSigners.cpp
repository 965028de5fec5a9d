#include "AdminTool/Propagation/ObjectSigners.h"

#include <openssl/pkcs7.h>

#include "AdminTool/PropagationClient/RootServerRequest.h"
#include "Sharewell/Signing/SMIMESigning.h"

SMIMETextSigner MakeSMIMETextSigner() {
    return [](ConstData text, X509* certificate, EVP_PKEY* key, const AutoX509Stack* extra, ConstData siteTag,
              unsigned flags) {
        SMIMESigner signer;
        signer.certificate = certificate;
        signer.key = key;
        signer.extraCertificates = extra;
        signer.suppressCertificates = (flags & PKCS7_NOCERTS) != 0;
        signer.digest = GetSigningDigest();
        return SignTextSMIME(text, signer, siteTag);
    };
}

DownloadMirrorNotifier MakeDownloadMirrorNotifier(std::string serverURL) {
    return [server = std::move(serverURL)](ActionID action) { RootServerRequest(server).CancelMirror(action); };
}
