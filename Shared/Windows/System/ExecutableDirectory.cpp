#include "Windows/System/ExecutableDirectory.h"

#include <unistd.h>

#include <vector>

#include "Sharewell/Base/Exceptions.h"

StringPL GetExecutableDirectory() {
    std::vector<char> buffer(4096);
    ssize_t length = readlink("/proc/self/exe", buffer.data(), buffer.size());
    if (length <= 0 || static_cast<std::size_t>(length) >= buffer.size()) throw GetExecutableDirectoryFailed();
    std::string path(buffer.data(), static_cast<std::size_t>(length));
    std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) throw GetExecutableDirectoryFailed();
    // The root folder keeps its "/"; every other folder loses the separator.
    return StringPL(path.substr(0, slash == 0 ? 1 : slash));
}
