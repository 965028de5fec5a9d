#include "Platform/ServiceControl/ExecutablePath.h"

#include "Platform/ServiceControl/ServiceControlError.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

std::string RunningExecutablePath() {
    std::vector<char> buffer(256);
    for (;;) {
        ssize_t length = readlink("/proc/self/exe", buffer.data(), buffer.size());
        if (length < 0)
            throw ServiceControlError(std::string("The path of the running program cannot be read: ") +
                                      std::strerror(errno));
        if (static_cast<size_t>(length) < buffer.size()) return std::string(buffer.data(), static_cast<size_t>(length));
        buffer.resize(buffer.size() * 2);
    }
}
