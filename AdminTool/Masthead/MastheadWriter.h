#pragma once
// The signed masthead of the action site: a multipart/related document whose
// header fields carry the deployment's settings (server URLs, gathering
// interval, action locking, the publisher's statement) and whose parts are
// the operator list and an empty text part, signed with the site's private
// key as a detached S/MIME signature carrying the site certificate and the
// revocation lists. MastheadItem reads it back.

#include <vector>

#include <openssl/evp.h>
#include <openssl/x509.h>

#include "AdminTool/Masthead/MastheadParameters.h"
#include "Sharewell/OpenSSL/OpenSSLHolders.h"

class FileLocation;
class MultipartReceiver;

// The gather URL of an outside support site that the mastheads of older
// tools exempted from action locking, always as the first
// "x-vnt-action-lock-omit-site"; read back as no exemption of the
// administrator's. New mastheads carry only the exemption chosen.
inline constexpr const char kSupportSiteGatherURL[] =
    "http://support.vantrel.example:52311/cgi-bin/vngather.exe/support";

// The base URL of the masthead's server URLs: "http://", the site
// certificate's "Server:" name, and ":" and the port unless it is 0.
std::string MakeMastheadBaseURL(X509* siteCertificate, std::uint32_t port);

// Writes the operator-list part (Content-ID "Operator-List") into the
// multipart.
void WriteOperatorListPart(MultipartReceiver& multipart, const std::vector<OperatorListEntry>& operators);

// Writes the signed masthead into the output file, replacing it only when it
// is whole. The key must be the site certificate's
// (CertificateDoesNotMatchPrivateKey, before the output is touched). The
// signature carries the site certificate, then the issuers given (the
// authority that issued the site certificate, so that a reader anchored at
// the root builds the chain), and the revocation lists; both may be null.
// The digest is the configured signing digest when null.
void WriteActionSiteMasthead(const FileLocation& output, const MastheadParameters& parameters,
                             const std::vector<OperatorListEntry>& operators, X509* siteCertificate, EVP_PKEY* siteKey,
                             const AutoX509CRLStack* revocationLists, const AutoX509Stack* siteIssuers = nullptr,
                             const EVP_MD* digest = nullptr);
