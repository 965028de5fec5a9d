// Fuzz target of the settings import (vntreg import): any text is imported
// into an empty store. Whatever it left in the store is exported; that
// export imported into the emptied store must export the same text again.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "Sharewell/SettingsStore/SettingsText.h"
#include "Sharewell/TestSupport/TemporaryFolder.h"

namespace {

// Empties both hives of the target's one installation root (the store keeps
// the files of every root it has opened, so one root serves every run).
void EmptyStore() {
    for (const SettingsKey* root : {&SettingsKey::localMachine, &SettingsKey::currentUser}) root->DeleteTree("");
}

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
    static const test_support::TemporaryFolder root("settings-import-fuzz");
    static const bool pointed = ::setenv("VNT_INSTALL_ROOT", root.Path().c_str(), 1) == 0;
    static_cast<void>(pointed);
    EmptyStore();
    std::istringstream input(std::string(reinterpret_cast<const char*>(data), size));
    std::string refusal;
    ImportSettings(input, refusal);
    const std::vector<std::string> exported = ExportAll();
    EmptyStore();
    for (const std::string& hive : exported) {
        std::istringstream in(hive);
        std::string error;
        if (ImportSettings(in, error) != 0) __builtin_trap();
    }
    if (ExportAll() != exported) __builtin_trap();
    return 0;
}
