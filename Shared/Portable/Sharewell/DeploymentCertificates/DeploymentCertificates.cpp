#include "Sharewell/DeploymentCertificates/DeploymentCertificates.h"

#include <algorithm>

#include <openssl/evp.h>
#include <openssl/objects.h>
#include <openssl/x509v3.h>

#include "Sharewell/OpenSSL/Certificates.h"
#include "Sharewell/Signing/CertificateBuilding.h"
#include "Sharewell/Signing/KeysAndBIOs.h"

namespace {

// An extension as OpenSSL's configuration text gives it (the texts of
// README.md).
struct ExtensionText {
    int nid;
    const char* value;
};

bool IsLabelCharacter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-';
}

bool IsDottedIPv4(const std::string& host) {
    int parts = 0;
    std::size_t start = 0;
    while (start <= host.size()) {
        const std::size_t end = std::min(host.find('.', start), host.size());
        const std::string part = host.substr(start, end - start);
        if (part.empty() || part.size() > 3 || part.find_first_not_of("0123456789") != std::string::npos) return false;
        if (std::stoi(part) > 255) return false;
        ++parts;
        start = end + 1;
    }
    return parts == 4;
}

bool IsDNSName(const std::string& host) {
    if (host.empty() || host.size() > 253) return false;
    std::size_t start = 0;
    while (start <= host.size()) {
        const std::size_t end = std::min(host.find('.', start), host.size());
        const std::size_t length = end - start;
        if (length == 0 || length > 63 || host[start] == '-' || host[end - 1] == '-') return false;
        for (std::size_t i = start; i < end; ++i) {
            if (!IsLabelCharacter(host[i])) return false;
        }
        start = end + 1;
    }
    // A name of digits and dots only is an address, and must be a whole one.
    return host.find_first_not_of("0123456789.") != std::string::npos;
}

AutoX509Name CommonNameOnly(const std::string& commonName) {
    AutoX509Name name = CreateX509Name();
    AddX509NameEntry(name.Get(), NID_commonName, ConstData(commonName));
    return name;
}

AutoX509Name SiteSubject(const DeploymentNames& names) {
    AutoX509Name name = CreateX509Name();
    if (!names.organization.empty()) AddX509NameEntry(name.Get(), NID_organizationName, ConstData(names.organization));
    if (!names.email.empty()) AddX509NameEntry(name.Get(), NID_pkcs9_emailAddress, ConstData(names.email));
    for (const std::string& attribute : names.siteNameAttributes) {
        AddX509NameEntry(name.Get(), kCertificateNameAttributeNID, ConstData(attribute));
    }
    AddX509NameEntry(name.Get(), NID_commonName, ConstData(names.siteName));
    return name;
}

// A certificate of the key and subject, issued by the issuer (itself when
// null) with the serial number and extensions given, signed with SHA-256.
AutoX509 IssueCertificate(const X509_NAME* subject, EVP_PKEY* key, const AutoASN1Integer& serial, X509* issuer,
                          EVP_PKEY* issuerKey, int validDays, const std::vector<ExtensionText>& extensions) {
    AutoX509 certificate = CreateX509();
    SetX509Version(certificate.Get(), 2);
    SetX509SerialNumber(certificate.Get(), serial.Get());
    SetX509SubjectName(certificate.Get(), subject);
    SetX509IssuerName(certificate.Get(), issuer != nullptr ? X509_get_subject_name(issuer) : subject);
    const AutoASN1Time notBefore = NewASN1UTCTimeNow();
    const AutoASN1Time notAfter = NewASN1UTCTime(static_cast<long>(validDays) * 86400L);
    SetX509NotBefore(certificate.Get(), notBefore.Get());
    SetX509NotAfter(certificate.Get(), notAfter.Get());
    SetX509PublicKey(certificate.Get(), key);
    // A self-signed certificate is its own issuer: its authority key
    // identifier is read from the subject key identifier added before it.
    X509* extensionIssuer = issuer != nullptr ? issuer : certificate.Get();
    for (const ExtensionText& extension : extensions) {
        const AutoX509Extension made =
            MakeConfiguredExtension(extension.nid, extension.value, extensionIssuer, certificate.Get());
        AddCertificateExtension(certificate.Get(), made.Get());
    }
    SignX509(certificate.Get(), issuerKey != nullptr ? issuerKey : key, EVP_sha256());
    return certificate;
}

void CheckServerHostName(const std::string& host) {
    if (!IsDNSName(host) && !IsDottedIPv4(host)) {
        throw InvalidServerHostName("\"" + host +
                                    "\" is not a host name: a DNS name (letters, digits, hyphens and dots) or an "
                                    "IPv4 address, without a port");
    }
}

}  // namespace

DeploymentNames ServerDeploymentNames(const std::string& host, const std::string& organization,
                                      const std::string& email) {
    CheckServerHostName(host);
    return {organization + " Root", organization + " Authority", organization, email,
            {"Server:" + host},     organization + " Site"};
}

DeploymentChain MakeDeploymentChain(const DeploymentNames& names, int validDays) {
    DeploymentChain chain;
    chain.rootKey = CreateECPrivateKey();
    chain.authorityKey = CreateECPrivateKey();
    chain.siteKey = CreateECPrivateKey();
    chain.root = IssueCertificate(CommonNameOnly(names.rootName).Get(), chain.rootKey.Get(), MakeRandomSerialNumber(),
                                  nullptr, nullptr, validDays,
                                  {{NID_subject_key_identifier, "hash"},
                                   {NID_authority_key_identifier, "keyid:always"},
                                   {NID_basic_constraints, "critical,CA:TRUE"},
                                   {NID_key_usage, "critical,keyCertSign,cRLSign"}});
    chain.authority = IssueCertificate(CommonNameOnly(names.authorityName).Get(), chain.authorityKey.Get(),
                                       MakeASN1Integer(2), chain.root.Get(), chain.rootKey.Get(), validDays,
                                       {{NID_basic_constraints, "critical,CA:TRUE"},
                                        {NID_key_usage, "critical,keyCertSign,cRLSign"},
                                        {NID_subject_key_identifier, "hash"},
                                        {NID_authority_key_identifier, "keyid:always"}});
    chain.site = IssueCertificate(SiteSubject(names).Get(), chain.siteKey.Get(), MakeASN1Integer(3),
                                  chain.authority.Get(), chain.authorityKey.Get(), validDays,
                                  {{NID_basic_constraints, "critical,CA:TRUE"},
                                   {NID_subject_key_identifier, "hash"},
                                   {NID_authority_key_identifier, "keyid:always"}});
    return chain;
}
