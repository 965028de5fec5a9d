// Fuzz target of PKCS#7 signatures as the verifiers read them: after a byte
// choosing the digests, any bytes are read as a signed-data structure over
// fixed detached content; its certificates and revocation lists are taken
// out and every signer is looked up among the certificates and verified.

#include <cstddef>
#include <cstdint>
#include <exception>

#include "Sharewell/FuzzSupport/FuzzInput.h"
#include "Sharewell/OpenSSL/PKCS7Signature.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzInput input(data, size);
    const unsigned flags = input.TakeByte() & HashAlgorithmAll;
    const ConstData der(input.TakeRest());
    try {
        AutoPKCS7 message = ReadPKCS7FromDER(der);
        const AutoX509Stack certificates = GetPKCS7Certificates(message.Get());
        const AutoX509CRLStack lists = GetPKCS7CRLs(message.Get());
        static_cast<void>(lists.Size());
        HashAlgorithmSet digests;
        DataReceiver& content = digests.Select(flags);
        content.Begin();
        content.Receive(ConstData("detached content\n"));
        content.End();
        const std::size_t signers = GetPKCS7SignerCount(message.Get());
        for (std::size_t i = 0; i < signers; ++i) {
            PKCS7_SIGNER_INFO* signer = GetPKCS7SignerInfo(message.Get(), i);
            if (!signer) __builtin_trap();
            if (X509* certificate = FindSignerCertificate(signer, certificates)) {
                static_cast<void>(VerifyPKCS7Signer(message.Get(), signer, certificate, digests));
            }
        }
    } catch (const std::exception&) {}
    return 0;
}
