/*
 * Turns configured texts into paths and tests single file names by text rules alone; only the
 * current directory is read from the system.
 */
#include "RootServer/Files/FileNames.h"
#include "RootServer/Files/FileNamesInternal.h"

#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

FileLocation CurrentDirectoryLocation() {
    std::vector<char> buffer(4096);
    // A path that does not fit into the 4096 bytes with its ending null makes getcwd fail, which
    // gives the empty location.
    if (::getcwd(buffer.data(), buffer.size()) == nullptr) {
        return FileLocation();
    }
    return FileLocation(buffer.data());
}

FileLocation MakeLocation(const char* text, const FileLocation& base) {
    // Null counts as empty text, so with the base "/base" it gives "/base\".
    const std::string value = text != nullptr ? text : "";
    if (value.find(':') != std::string::npos || (!value.empty() && value.front() == '/')) {
        return FileLocation(value);
    }
    return FileLocation(base.str() + "\\" + value);
}

bool IsValidFileName(ConstData name) {
    if (name.empty() || name.begin[0] == '.') {
        return false;
    }
    for (const char c : name.view()) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 32 || byte >= 127 || std::strchr("\"/:<>\\|", c) != nullptr) {
            return false;
        }
    }
    return true;
}
