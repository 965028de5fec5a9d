// Fuzz target of the propagation message reader: any bytes are stored as a
// posted message file and read (compressed or plain, a signed multipart
// message of site files) within small bounds; with the input's first field,
// a Content-Disposition value is read for its file name.

#include <cstddef>
#include <cstdint>
#include <exception>
#include <fstream>
#include <string>

#include "RootServer/PropServer/PropagationMessage.h"
#include "Sharewell/FuzzSupport/FuzzInput.h"
#include "Sharewell/TestSupport/TemporaryFolder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const test_support::TemporaryFolder folder("vnt-fuzz-propagation");
    static const std::string path = folder.Path("message");
    FuzzInput input(data, size);
    const std::string disposition(input.TakeField());
    static_cast<void>(ParseDispositionFileName(ConstData(disposition)).size());
    const std::string_view bytes = input.TakeRest();
    {
        std::ofstream file(path, std::ios::binary | std::ios::trunc);
        file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    PropagationMessageLimits limits;
    limits.inflatedBytes = 1 << 20;
    limits.parts = 64;
    try {
        PropagationMessage message;
        ReadPropagationMessageFile(path, message, limits);
    } catch (const std::exception&) {}
    return 0;
}
