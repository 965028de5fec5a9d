/*
 * Compares the "GatherURL:" name attribute of a masthead's signer certificate with the masthead's
 * own gather URL and throws when they differ; without a signer, or without that attribute, it
 * returns quietly.
 */
#include "Sharewell/Trust/MastheadSignerCheck.h"

#include <string>

#include "Sharewell/Base/TextCompare.h"
#include "Sharewell/OpenSSL/Certificates.h"

void CheckMastheadSignerNamesSite(const MastheadItem& masthead) {
    const X509* signer = masthead.GetSignerCertificate();
    if (signer == nullptr) return;
    std::string named;
    if (!FindCertificateNameAttribute(signer, ConstData("GatherURL:"), named)) return;
    if (!EqualsIgnoringCase(ConstData(named), ConstData(masthead.GetGatherURL())))
        throw MastheadSignerNotForSite("The masthead of " + masthead.GetGatherURL() +
                                       " is signed by the certificate of another site (" + named + ").");
}
