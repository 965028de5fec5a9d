#pragma once
// The certificates that support the signatures of each propagation site's
// content (the database's SITE_SUPPORTING_CERTIFICATES), keyed by site.

#include <map>
#include <memory>

#include "Database/Propagation/PropagationSite.h"
#include "Sharewell/OpenSSL/OpenSSLHolders.h"

// A site without supporting certificates has no entry.
using CertificateStoreCollection = std::map<PropagationSite, std::shared_ptr<AutoX509Stack>>;

// The stack held for the site; one shared empty stack (the same on every
// call) when the collection has none.
std::shared_ptr<AutoX509Stack> GetSupportingCertificates(const CertificateStoreCollection& collection,
                                                         const PropagationSite& site);
