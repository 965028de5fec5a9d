#include "Platform/ServiceControl/DebuggerPresence.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstring>

#include "Platform/ServiceControl/DebuggerPresenceInternal.h"
#include "Sharewell/Base/DescriptorHandle.h"

bool StatusShowsTracer(const char* statusText) noexcept {
    const char* line = statusText;
    while (line && *line) {
        if (std::strncmp(line, "TracerPid:", 10) == 0) {
            const char* value = line + 10;
            while (*value == ' ' || *value == '\t') ++value;
            return *value >= '1' && *value <= '9';
        }
        line = std::strchr(line, '\n');
        if (line) ++line;
    }
    return false;
}

bool IsDebuggerAttached() noexcept {
    // Plain reads into a fixed buffer: this runs inside crash handling.
    const DescriptorHandle fd(::open("/proc/self/status", O_RDONLY | O_CLOEXEC));
    if (!fd.IsOpen()) return false;
    char buffer[4096];
    size_t filled = 0;
    for (;;) {
        ssize_t got = ::read(fd.Get(), buffer + filled, sizeof(buffer) - 1 - filled);
        if (got <= 0) break;
        filled += static_cast<size_t>(got);
        if (filled == sizeof(buffer) - 1) break;
    }
    buffer[filled] = '\0';
    return StatusShowsTracer(buffer);
}
