// Fuzz target of the registration request reader: any text is read as the
// query of an agent's registration.

#include <cstddef>
#include <cstdint>
#include <exception>

#include "RootServer/ClientRegister/ClientRegisterRequest.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    try {
        const ClientRegisterRequest request =
            ParseClientRegisterRequest(ConstData(reinterpret_cast<const char*>(data), size), 7);
        static_cast<void>(request.relayPath.size() + request.clientVersion.size() + request.root.size());
    } catch (const std::exception&) {}
    return 0;
}
