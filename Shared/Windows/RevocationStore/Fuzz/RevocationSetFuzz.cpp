// Fuzz target of the revocation readers: the first byte chooses a DER set of
// revocation lists (as the revocation store keeps them) or one list in DER;
// each list read is encoded again and looked at.

#include <cstddef>
#include <cstdint>
#include <exception>

#include "Sharewell/FuzzSupport/FuzzInput.h"
#include "Sharewell/OpenSSL/Revocation.h"
#include "Windows/RevocationStore/CRLSetEncoding.h"

namespace {

void LookAt(const X509_CRL* list) {
    if (!list) return;
    static_cast<void>(EncodeCRLDER(list).size() + GetCRLAuthorityKeyIdentifier(list).size());
    static_cast<void>(IsCRLNewer(list, list));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzInput input(data, size);
    const bool set = input.TakeBool();
    const ConstData bytes(input.TakeRest());
    try {
        if (set) {
            const AutoX509CRLStack lists = ReadX509CRLStack(bytes);
            for (std::size_t i = 0; i < lists.Size(); ++i) LookAt(lists.At(i));
        } else {
            LookAt(CreateX509CRLFromDER(bytes).Get());
        }
    } catch (const std::exception&) {}
    return 0;
}
