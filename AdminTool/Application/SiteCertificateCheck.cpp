/*
 * Judges whether a site certificate can carry a deployment and returns its findings as text, one
 * sentence to a line. An empty stack is answered at once, since everything after it reads the
 * first certificate. The subject and authority checks gather all their findings together; then
 * OpenSSL builds a chain from the site certificate, through the rest of the stack, to the
 * action-site trust anchors. The chain's length is judged only once it has verified.
 */
#include "AdminTool/Application/SiteCertificateCheck.h"

#include <openssl/x509_vfy.h>
#include <openssl/x509v3.h>

#include "Sharewell/OpenSSL/Certificates.h"
#include "Sharewell/Trust/MastheadSignaturePolicy.h"

std::string DescribeSiteCertificateProblems(const AutoX509Stack& certificates) {
    if (certificates.Size() == 0) return "The site certificate file holds no certificate.";
    X509* site = certificates.At(0);
    std::string problems;
    // Puts the line break before a sentence, never after it, so the result has no trailing one and
    // stays empty when nothing was found.
    auto add = [&](const std::string& sentence) {
        if (!problems.empty()) problems += "\n";
        problems += sentence;
    };
    if (CertificateNameAttribute(site, ConstData("Server:")).empty()) {
        add("The site certificate names no server: its subject needs a name attribute \"Server:HOST\", the host "
            "at which agents reach the root server.");
    }
    if (CertificateSubjectEntry(site, 48).empty()) {
        add("The site certificate has no e-mail address (emailAddress) in its subject: the masthead names it as "
            "the publisher.");
    }
    if (X509_check_ca(site) <= 0) {
        add("The site certificate is no certificate authority (basicConstraints CA:TRUE): it issues the "
            "operators' certificates.");
    }
    const std::string folder =
        MastheadTrustAnchors::GetDefaultFolder() + "/" + GetMastheadKindFolderName(MastheadKindActionSite);
    const AutoX509Stack anchors = MastheadTrustAnchors::GetInstance().GetAnchors(MastheadKindActionSite);
    if (anchors.Size() == 0) {
        add("The trust anchors folder " + folder +
            " holds no root certificate: put there the root (PEM) that issued the authority of the site "
            "certificate.");
        // Without anchors no chain can verify, so the chain check is skipped; the findings
        // gathered so far are still returned.
        return problems;
    }
    X509_STORE* store = X509_STORE_new();
    for (std::size_t i = 0; i < anchors.Size(); ++i) X509_STORE_add_cert(store, anchors.At(i));
    STACK_OF(X509)* untrusted = sk_X509_new_null();
    // Starts at 1 because certificate 0 is the one being verified; the others are only candidates
    // for building the chain.
    for (std::size_t i = 1; i < certificates.Size(); ++i) sk_X509_push(untrusted, certificates.At(i));
    X509_STORE_CTX* context = X509_STORE_CTX_new();
    bool trusted = false;
    int chainLength = 0;
    if (context && X509_STORE_CTX_init(context, store, site, untrusted) == 1) {
        trusted = X509_verify_cert(context) == 1;
        // The chain belongs to the context, so its length is taken before the context is freed.
        if (trusted) chainLength = sk_X509_num(X509_STORE_CTX_get0_chain(context));
    }
    std::string reason = context ? X509_verify_cert_error_string(X509_STORE_CTX_get_error(context)) : "";
    X509_STORE_CTX_free(context);
    // Frees the list alone; its certificates still belong to the caller's stack.
    sk_X509_free(untrusted);
    X509_STORE_free(store);
    if (!trusted) {
        // Counts the root too: root, authority and site make 3. A site certificate issued directly
        // by a root verifies with 2 and is still refused.
        add("The site certificate does not lead to a root of the trust anchors folder " + folder + " (" + reason +
            "): the certificate file must hold the site certificate and then the authority that issued it, and the "
            "folder the root that issued the authority.");
    } else if (chainLength != 3) {
        add("The site certificate's chain has " + std::to_string(chainLength) +
            " certificates: agents accept only three (a root of " + folder +
            ", the authority it issued, and the site certificate that authority issued).");
    }
    return problems;
}
