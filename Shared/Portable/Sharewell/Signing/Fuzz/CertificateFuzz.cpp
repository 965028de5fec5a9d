// Fuzz target of the certificate readers: the first byte chooses the form
// (DER, base64, PEM text, a DER set of certificates); a certificate read is
// then encoded again and looked at.

#include <cstddef>
#include <cstdint>
#include <exception>

#include "Sharewell/FuzzSupport/FuzzInput.h"
#include "Sharewell/OpenSSL/Certificates.h"
#include "Sharewell/Signing/CertificateSetEncoding.h"

namespace {

void LookAt(const X509* certificate) {
    if (!certificate) return;
    static_cast<void>(EncodeX509DER(certificate).size() + EncodeX509PEM(certificate).size());
    static_cast<void>(GetCertificateSerialNumber(certificate));
    static_cast<void>(GetCertificateSHA1Hash(certificate));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzInput input(data, size);
    const std::size_t form = input.TakeBelow(4);
    const ConstData bytes(input.TakeRest());
    try {
        switch (form) {
            case 0: LookAt(CreateX509FromDER(bytes).Get()); break;
            case 1: LookAt(CreateX509FromBase64(bytes).Get()); break;
            case 2: {
                const AutoX509Stack stack = ReadX509PEMText(bytes);
                for (std::size_t i = 0; i < stack.Size(); ++i) LookAt(stack.At(i));
                break;
            }
            default: {
                const AutoX509Stack stack = ReadX509Stack(bytes);
                for (std::size_t i = 0; i < stack.Size(); ++i) LookAt(stack.At(i));
                break;
            }
        }
    } catch (const std::exception&) {}
    return 0;
}
