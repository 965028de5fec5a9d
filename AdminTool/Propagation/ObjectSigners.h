#pragma once
// The administration tool's implementations of two seams of the database
// layer: the signer of objects' S/MIME texts (SMIMETextSigner) and the
// notice to the download mirror when actions are deleted
// (DownloadMirrorNotifier).

#include <string>

#include "Database/Queries/Objects/ActionFlags.h"
#include "Database/Queries/Signing/ObjectSigning.h"

// SignTextSMIME with the configured digest; the flag PKCS7_NOCERTS in the
// signing flags leaves every certificate out of the signature.
SMIMETextSigner MakeSMIMETextSigner();

// Tells the root server's download mirror to forget the downloads of each
// deleted action (RootServerRequest::CancelMirror); its failures raise.
DownloadMirrorNotifier MakeDownloadMirrorNotifier(std::string serverURL);
