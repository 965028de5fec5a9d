#pragma once
// Verifying a signed text in one call.

#include "Sharewell/Base/ConstData.h"
#include "Sharewell/Base/DataInterfaces.h"

class FileLocation;
class PKCS7SignaturePolicy;
class SignedContentVerifier;

// Reads the text as an S/MIME signed message (SignedMessageMaker), passes
// the signed content line by line to the output, verifies every signature
// over the content, then applies the policy to every signer whose signature
// verified (slots 3, 2 and 4 in that order; a signer for which one raises is
// not authorized). Raises NoVerifiedSignature when no signature verified and
// NoAuthorizedSignature (a subclass telling why) when none was authorized.
// The verifier keeps the signatures, signers and the authorized chains.
void VerifySignedText(ConstData text, LineReceiver& output, SignedContentVerifier& verifier,
                      const PKCS7SignaturePolicy& policy);
void VerifySignedText(ConstData text, LineReceiver& output, const PKCS7SignaturePolicy& policy);
