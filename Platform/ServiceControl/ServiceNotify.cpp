#include "Platform/ServiceControl/ServiceNotify.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <cstring>

#include "Platform/ServiceControl/ServiceNotifyInternal.h"
#include "Sharewell/Base/DescriptorHandle.h"

bool NotifyServiceManager(const std::string& state) noexcept {
    const char* target = std::getenv("NOTIFY_SOCKET");
    if (!target || !*target) return false;
    const size_t length = std::strlen(target);

    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (target[0] != '/' && target[0] != '@') return false;
    if (length > sizeof(address.sun_path)) return false;
    if (target[0] == '/' && length == sizeof(address.sun_path)) return false;  // no room for the NUL
    std::memcpy(address.sun_path, target, length);
    if (target[0] == '@') address.sun_path[0] = '\0';  // abstract namespace: the name is not NUL-terminated
    socklen_t addressLength =
        static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + length + (target[0] == '/' ? 1 : 0));

    const DescriptorHandle fd(::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0));
    if (!fd.IsOpen()) return false;
    ssize_t sent;
    do {
        sent = ::sendto(fd.Get(), state.data(), state.size(), MSG_NOSIGNAL, reinterpret_cast<const sockaddr*>(&address),
                        addressLength);
    } while (sent < 0 && errno == EINTR);
    return sent == static_cast<ssize_t>(state.size());
}

bool NotifyReady() noexcept { return NotifyServiceManager("READY=1"); }

bool NotifyStopping() noexcept { return NotifyServiceManager("STOPPING=1"); }

bool NotifyExtendTimeout(uint64_t microseconds) noexcept {
    return NotifyServiceManager("EXTEND_TIMEOUT_USEC=" + std::to_string(microseconds));
}

bool NotifyStatusText(const std::string& text) noexcept {
    // One line only: a line break would start another assignment.
    std::string line = text;
    for (char& c : line)
        if (c == '\n') c = ' ';
    return NotifyServiceManager("STATUS=" + line);
}
