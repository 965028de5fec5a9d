// Fuzz target of a site's wizards as the wizard store loads them from the
// site's content folder: the input up to its first NUL is the index file
// "TaskWizardIndex.twi" (none when the input has no NUL), the rest one
// wizard file "w.rir", checked against the schema the web-reports server
// ships ("VNTOJO.xsd" of the store's folder) as the store checks it and read. Every wizard of the index names a file
// inside the site's folder; a wizard file's menu and group texts in parentheses are dropped; nothing is written but the
// site's two files.

#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>
#include <string_view>

#include "Sharewell/Files/WholeFiles.h"
#include "Sharewell/FuzzSupport/FuzzInput.h"
#include "Sharewell/FuzzSupport/FuzzOutputFolder.h"
#include "Sharewell/XML/XMLNode.h"
#include "Sharewell/XML/XMLTreeParser.h"
#include "Store/Wizard/WizardStore.h"

namespace {

bool IsParenthesized(const std::string& text) { return text.size() > 2 && text.front() == '(' && text.back() == ')'; }

// The path lies below the folder and no segment after it climbs.
bool LiesBelow(const std::string& folder, const std::string& path) {
    if (path.compare(0, folder.size(), folder) != 0) return false;
    std::string_view rest = std::string_view(path).substr(folder.size());
    while (!rest.empty()) {
        const std::size_t end = rest.find_first_of("/\\");
        if (rest.substr(0, end) == "..") return false;
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    }
    return true;
}

// A wizard of the wizard file passed the schema, which takes no document
// element but "Wizard".
void CheckWizardFileRoot(std::string_view wizardFile) {
    try {
        if (!ParseXMLTree(ConstData(wizardFile))->NameIs("Wizard")) __builtin_trap();
    } catch (const std::exception&) {
        __builtin_trap();  // the store read it
    }
}

void CheckWizards(const WizardStore& store, const std::string& folder, std::string_view wizardFile) {
    for (const auto& [id, wizard] : store.GetWizards()) {
        if (!wizard.GetPre60Flag()) CheckWizardFileRoot(wizardFile);
        if (!id.site || *id.site != 4 || !(wizard.GetID() == id)) __builtin_trap();
        if (!LiesBelow(folder, id.path.str())) __builtin_trap();
        if (wizard.GetPre60Flag()) {
            if (wizard.GetMenu() != "Wi&zards" || !wizard.GetPages().empty()) __builtin_trap();
        } else if (IsParenthesized(wizard.GetMenu()) || IsParenthesized(wizard.GetNavBar())) {
            __builtin_trap();
        }
        for (const auto& [name, page] : wizard.GetPages())
            if (page.Name != name) __builtin_trap();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static FuzzOutputFolder* folder = [] {
        auto* made = new FuzzOutputFolder("wizard-file-fuzz");
        made->AddReadOnlyFile("schema/VNTOJO.xsd",
                              ReadFileToString(FileLocation(VNT_WIZARD_SCHEMA_FOLDER "/VNTOJO.xsd")));
        return made;
    }();
    FuzzInput input(data, size);
    const bool hasIndex = input.Rest().find('\0') != std::string_view::npos;
    const std::string_view index = hasIndex ? input.TakeField() : std::string_view();
    const std::string_view wizardFile = input.TakeRest();
    const std::string site = folder->OutputPath();
    if (hasIndex) WriteBytesToFile(ConstData(index), FileLocation(site + "/TaskWizardIndex.twi"));
    WriteBytesToFile(ConstData(wizardFile), FileLocation(site + "/w.rir"));

    WizardStore store{FileLocation(folder->BesidePath("schema"))};
    store.LoadSite(4, FileLocation(site));
    CheckWizards(store, site, wizardFile);
    static_cast<void>(store.EstimateHeapUsage());
    folder->CheckAndClear();
    return 0;
}
