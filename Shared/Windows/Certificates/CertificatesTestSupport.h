#pragma once
// Test support: the test PKI's keys read for the API, and certificates
// written where the openssl command line can read them.

#include <fstream>
#include <iterator>
#include <string>

#include <openssl/pem.h>

#include "Sharewell/Signing/KeysAndBIOs.h"
#include "Sharewell/Signing/SigningTestSupport.h"
#include "Sharewell/TestSupport/CommandLinePKI.h"

namespace certificates_test {

using signing_test::KeyOf;
using signing_test::ReadText;
using signing_test::WriteText;

inline std::string WritePEM(const CommandLinePKI& pki, const std::string& name, X509* certificate) {
    const std::string path = pki.Path(name);
    BIO* bio = BIO_new_file(path.c_str(), "w");
    PEM_write_bio_X509(bio, certificate);
    BIO_free(bio);
    return path;
}

// The PKI's root, authority and site certificate in one file.
inline std::string ChainFile(const CommandLinePKI& pki) {
    const std::string path = pki.Path("chain-of-trust.pem");
    WriteText(path, ReadText(pki.Root().certificatePath) + ReadText(pki.Authority().certificatePath) +
                        ReadText(pki.Site().certificatePath));
    return path;
}

// Seconds from notBefore to notAfter.
inline long ValiditySeconds(const X509* certificate) {
    int days = 0;
    int seconds = 0;
    ASN1_TIME_diff(&days, &seconds, X509_get0_notBefore(certificate), X509_get0_notAfter(certificate));
    return days * 86400L + seconds;
}

}  // namespace certificates_test
