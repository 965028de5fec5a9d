#include "Sharewell/OpenSSL/VerifySignedText.h"

#include "Sharewell/Files/WholeFiles.h"
#include "Sharewell/OpenSSL/SignaturePolicy.h"
#include "Sharewell/OpenSSL/SignedContentVerifier.h"
#include "Sharewell/OpenSSL/SignedMessageMaker.h"

void VerifySignedText(ConstData text, LineReceiver& output, SignedContentVerifier& verifier,
                      const PKCS7SignaturePolicy& policy) {
    SignedMessageMaker maker(output, verifier);
    SendDataToReceiver(maker, text);
    verifier.ApplyPolicy(policy);
    verifier.RequireAuthorizedSigner();
}

void VerifySignedText(ConstData text, LineReceiver& output, const PKCS7SignaturePolicy& policy) {
    SignedContentVerifier verifier;
    VerifySignedText(text, output, verifier, policy);
}
