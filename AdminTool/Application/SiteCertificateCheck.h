#pragma once
// What a site certificate must hold before a deployment is built on it: a
// subject "name" attribute "Server:HOST" (the host the masthead's URLs name),
// an e-mail address (the masthead's From: line), the rights of a certificate
// authority (it issues the operators' certificates), and a chain of three
// (a root of the action-site trust anchors folder, the authority that issued
// the site certificate, the site certificate) that the installation trusts.

#include <string>

#include "Sharewell/OpenSSL/OpenSSLHolders.h"

// Empty when the certificate (the first of the stack, its issuers after it)
// holds all that; else one sentence per fault, each naming what to mend.
std::string DescribeSiteCertificateProblems(const AutoX509Stack& certificates);
