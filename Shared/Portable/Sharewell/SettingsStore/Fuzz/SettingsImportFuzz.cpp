// Fuzz target of the settings import (vntreg import): any text is imported
// into an empty store of a fresh installation root. Whatever it left in the
// store is exported; that export imported into another empty store must
// export the same text again.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "Sharewell/SettingsStore/SettingsText.h"
#include "Sharewell/TestSupport/TemporaryFolder.h"

namespace {

// Points the store at a fresh installation root for as long as it lives.
class FreshSettingsRoot {
public:
    FreshSettingsRoot() { ::setenv("VNT_INSTALL_ROOT", folder_.Path().c_str(), 1); }

private:
    test_support::TemporaryFolder folder_{"settings-import-fuzz"};
};

// The export of each hive root.
std::vector<std::string> ExportAll() {
    std::vector<std::string> texts;
    for (const SettingsKey* root : {&SettingsKey::localMachine, &SettingsKey::currentUser}) {
        std::ostringstream text;
        ExportSettings(*root, text);
        texts.push_back(text.str());
    }
    return texts;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<std::string> exported;
    {
        const FreshSettingsRoot root;
        std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
        std::string error;
        ImportSettings(in, error);
        exported = ExportAll();
    }
    const FreshSettingsRoot again;
    for (const std::string& text : exported) {
        std::istringstream in(text);
        std::string error;
        if (ImportSettings(in, error) != 0) __builtin_trap();
    }
    if (ExportAll() != exported) __builtin_trap();
    return 0;
}
