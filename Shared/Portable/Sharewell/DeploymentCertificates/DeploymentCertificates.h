#pragma once
// The deployment's certificates: a chain of three, each key an EC P-256 key,
// each certificate signed with SHA-256 and valid from now for the days given.
//
//   root       self-signed; the certificate every program trusts
//   authority  issued by the root (serial number 2)
//   site       issued by the authority (serial number 3); names the server
//              ("Server:<host>") and the masthead's sender (e-mail address),
//              and is an authority itself: it issues the operators'
//              certificates
//
// README.md lists the extensions of each and why.

#include <string>
#include <vector>

#include "Sharewell/Base/Exceptions.h"
#include "Sharewell/OpenSSL/OpenSSLHolders.h"

// A host name that is not a DNS name or an IPv4 address.
VNT_DECLARE_EXCEPTION(InvalidServerHostName, ExceptionPL);

// Ten years, as a new deployment's certificates are made.
inline constexpr int kDeploymentCertificateDays = 3650;

// The subject names of the chain.
struct DeploymentNames {
    std::string rootName;       // the root's commonName
    std::string authorityName;  // the authority's commonName
    // The site certificate's subject, in this order: organizationName,
    // emailAddress, one "name" entry for each text, commonName (an empty
    // organization or e-mail address is left out).
    std::string organization;
    std::string email;
    std::vector<std::string> siteNameAttributes;
    std::string siteName;
};

// The names of a server's deployment: "<organization> Root", "<organization>
// Authority", the site certificate "/O=<organization>/emailAddress=<email>/
// name=Server:<host>/CN=<organization> Site". InvalidServerHostName unless
// the host is a DNS name (labels of letters, digits and hyphens, 1 to 63
// characters, no hyphen first or last; 253 characters at most) or an IPv4
// address in dotted decimal: the masthead's addresses are "http://" and this
// name.
DeploymentNames ServerDeploymentNames(const std::string& host, const std::string& organization,
                                      const std::string& email);

struct DeploymentChain {
    AutoEVPKey rootKey;
    AutoX509 root;
    AutoEVPKey authorityKey;
    AutoX509 authority;
    AutoEVPKey siteKey;
    AutoX509 site;
};

// New keys and the three certificates (the wrapper failures of
// CertificateBuilding.h and KeysAndBIOs.h pass through).
DeploymentChain MakeDeploymentChain(const DeploymentNames& names, int validDays = kDeploymentCertificateDays);
