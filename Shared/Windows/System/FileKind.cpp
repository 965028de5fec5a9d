#include "Windows/System/FileKind.h"
#include "Windows/System/FileKindInternal.h"

#include <cctype>

namespace {

struct FileKindRow {
    std::string_view extension;
    int kind;
};

// In this order: a lookup takes the first row that matches.
constexpr FileKindRow kFileKinds[] = {
    {".pxm", 0},  {".pxg", 1}, {".pxf", 2}, {".htm", 3}, {".html", 3}, {".txt", 4}, {".log", 5},
    {".bkg", 12}, {".dll", 6}, {".dat", 7}, {"", 8},     {"", 10},     {"", 9},
};

bool EqualsIgnoringAsciiCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) {
            return false;
        }
    }
    return true;
}

}  // namespace

int GetFileKind(std::string_view path) {
    std::size_t separator = path.find_last_of("\\/");
    std::string_view leaf = separator == std::string_view::npos ? path : path.substr(separator + 1);
    std::size_t dot = leaf.rfind('.');
    std::string_view extension = dot == std::string_view::npos ? std::string_view() : leaf.substr(dot);
    for (const FileKindRow& row : kFileKinds) {
        if (EqualsIgnoringAsciiCase(row.extension, extension)) return row.kind;
    }
    return kUnknownFileKind;
}

const char* GetFileKindExtension(int kind) {
    for (const FileKindRow& row : kFileKinds) {
        if (row.kind == kind) return row.extension.data();
    }
    return nullptr;
}
