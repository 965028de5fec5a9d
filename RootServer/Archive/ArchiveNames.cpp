#include "RootServer/Archive/ArchiveNames.h"

#include <algorithm>
#include <string>

#include "Sharewell/Base/TextCompare.h"

namespace {

void ReplaceAll(std::string& text, char from, char to) { std::replace(text.begin(), text.end(), from, to); }

}  // namespace

Stringy SanitizeArchivePath(const Stringy& name) {
    std::string text(name.view());
    const std::size_t first = text.find_first_not_of(" \t\r\n");
    text.erase(0, first == std::string::npos ? text.size() : first);
    if (text.empty()) {
        return Stringy("_");
    }
    if (text.front() == '/' || text.front() == '\\') {
        text.erase(0, 1);
        if (text.empty()) {
            return Stringy("_");
        }
    }
    if (text.find("%2") != std::string::npos || text.find("%3") != std::string::npos ||
        text.find("%5c") != std::string::npos || text.find("%5C") != std::string::npos) {
        ReplaceAll(text, '%', '_');
    }
    ReplaceAll(text, ':', '_');
    if (text.find("..") != std::string::npos) {
        ReplaceAll(text, '.', '_');
    }
    return Stringy(text);
}

Stringy ArchiveBaseName(const Stringy& name) {
    const std::string_view text = name.view();
    const std::size_t separator = text.find_last_of("/\\");
    if (separator == std::string_view::npos) {
        return SanitizeArchivePath(name);
    }
    const std::string_view leaf = text.substr(separator + 1);
    if (leaf.empty()) {
        return Stringy("_");
    }
    if (leaf == "." || leaf == "..") {
        return Stringy(std::string(leaf.size(), '_'));
    }
    return Stringy(ConstData(leaf));
}

bool IsReservedUploadName(const char* name) {
    if (name == nullptr || *name == '\0') {
        return false;
    }
    for (const char* reserved : {"Index.txt", "Archive.dat", "Index.tmp"}) {
        if (EqualsIgnoringCase(ConstData(name), ConstData(reserved))) {
            return true;
        }
    }
    return name[0] == '_';
}
