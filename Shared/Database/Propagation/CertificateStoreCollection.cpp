/*
 * Looks up a site's supporting certificates and never returns a null pointer.
 */
#include "Database/Propagation/CertificateStoreCollection.h"

std::shared_ptr<AutoX509Stack> GetSupportingCertificates(const CertificateStoreCollection& collection,
                                                         const PropagationSite& site) {
    const auto found = collection.find(site);
    // An entry that holds a null pointer is treated like a missing one.
    if (found != collection.end() && found->second) return found->second;
    static const std::shared_ptr<AutoX509Stack> empty = std::make_shared<AutoX509Stack>();
    return empty;
}
