// Fuzz target of the revocation store's file: any bytes are loaded as the
// file the filling service keeps its revocation lists in, into an empty
// store; what was loaded is saved again, beside it and within the output
// folder only, and must load again into a store of the same lists.

#include <cstddef>
#include <cstdint>
#include <exception>
#include <fstream>
#include <string>

#include "Sharewell/FuzzSupport/FuzzOutputFolder.h"
#include "Sharewell/OpenSSL/CRLStore.h"
#include "Windows/RevocationStore/RevocationStoreFile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const FuzzOutputFolder folder("revocation-store-fuzz");
    const std::string path = folder.OutputPath() + "/__revocationStore";
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    std::size_t loaded = 0;
    bool read = false;
    try {
        CRLStore store;
        RevocationStoreFile file{FileLocation(path), store};
        loaded = store.GetCount();
        read = true;
        file.Save();
    } catch (const std::exception&) {}
    if (read) {
        try {
            CRLStore again;
            const RevocationStoreFile file{FileLocation(path), again};
            if (again.GetCount() != loaded) __builtin_trap();
        } catch (const std::exception&) {
            __builtin_trap();  // a file the store wrote must load
        }
    }
    folder.CheckAndClear();
    return 0;
}
