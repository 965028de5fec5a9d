#include "Sharewell/TestSupport/UnusedPort.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <random>
#include <stdexcept>
#include <vector>

namespace test_support {

namespace {

constexpr int kLowestTestPort = 10000;

// The first and last port the kernel hands out on its own.
std::pair<int, int> KernelPortRange() {
    std::ifstream range("/proc/sys/net/ipv4/ip_local_port_range");
    int first = 0;
    int last = 0;
    if (range >> first >> last) return {first, last};
    return {32768, 60999};
}

// The folder every test process takes its port locks in, as the Python
// helper finds it (the first of TMPDIR, TEMP and TMP that names a folder,
// else /tmp).
const std::string& PortLockFolder() {
    static const std::string folder = [] {
        for (const char* name : {"TMPDIR", "TEMP", "TMP"}) {
            const char* value = std::getenv(name);
            std::error_code ignored;
            if (value && *value && std::filesystem::is_directory(value, ignored))
                return (std::filesystem::absolute(value, ignored) / "vnt-test-ports").string();
        }
        return std::string("/tmp/vnt-test-ports");
    }();
    return folder;
}

// Nothing holds the port, on any address, for TCP or UDP (no SO_REUSEADDR:
// a connection of the port still in TIME_WAIT counts).
bool PortBindable(std::uint16_t port) {
    for (const int kind : {SOCK_STREAM, SOCK_DGRAM}) {
        const int probe = ::socket(AF_INET, kind | SOCK_CLOEXEC, 0);
        if (probe < 0) return false;
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_ANY);
        address.sin_port = htons(port);
        const bool bound = ::bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
        ::close(probe);
        if (!bound) return false;
    }
    return true;
}

// The ports this process holds and the order it draws the others in.
struct PortDraws {
    std::mutex mutex;
    // The lock file's descriptor of each port given out (-1: given out
    // without a lock, where this user may not write the folder).
    std::map<std::uint16_t, int> held;
    std::vector<std::uint16_t> candidates;
    std::size_t next = 0;
};

PortDraws& Draws() {
    // Never destroyed: the locks go with the process, however it ends.
    static PortDraws& draws = *new PortDraws;
    return draws;
}

// Ports outside the kernel's range, in a random order of this process's own.
std::vector<std::uint16_t> CandidatePorts() {
    const auto [first, last] = KernelPortRange();
    std::vector<std::uint16_t> ports;
    for (int port = kLowestTestPort; port < first && port <= 65535; ++port)
        ports.push_back(static_cast<std::uint16_t>(port));
    for (int port = std::max(last + 1, kLowestTestPort); port <= 65535; ++port)
        ports.push_back(static_cast<std::uint16_t>(port));
    std::shuffle(ports.begin(), ports.end(), std::mt19937(std::random_device{}()));
    return ports;
}

// The shared folder of the locks, open to every user of the machine (the
// sticky bit keeps each one's files its own); its owner opens it up should
// it have been made without.
void MakePortLockFolder() {
    std::error_code ignored;
    std::filesystem::create_directories(PortLockFolder(), ignored);
    struct stat status {};
    if (::stat(PortLockFolder().c_str(), &status) == 0 && status.st_uid == ::geteuid())
        ::chmod(PortLockFolder().c_str(), 01777);
}

// Takes the port's lock for this process into held; false when another
// process holds it. A lock file another user made is opened for reading,
// which is enough to lock it.
bool LockPort(std::uint16_t port, std::map<std::uint16_t, int>& held) {
    MakePortLockFolder();
    const int descriptor = ::open(PortLockPath(port).c_str(), O_RDONLY | O_CREAT | O_CLOEXEC, 0644);
    if (descriptor < 0) {
        if (errno != EACCES && errno != EPERM && errno != EROFS)
            throw std::runtime_error("cannot open the lock file " + PortLockPath(port));
        // A folder this user may not write: the port is only probed (and
        // kept from this process's next draws).
        held[port] = -1;
        return true;
    }
    if (::flock(descriptor, LOCK_EX | LOCK_NB) != 0) {
        ::close(descriptor);
        return false;
    }
    held[port] = descriptor;
    return true;
}

void ReleasePort(std::uint16_t port, std::map<std::uint16_t, int>& held) {
    const auto found = held.find(port);
    if (found == held.end()) return;
    if (found->second >= 0) ::close(found->second);
    held.erase(found);
}

}  // namespace

std::string PortLockPath(std::uint16_t port) { return PortLockFolder() + "/" + std::to_string(port) + ".lock"; }

std::uint16_t UnusedPort() {
    PortDraws& draws = Draws();
    std::lock_guard<std::mutex> lock(draws.mutex);
    if (draws.candidates.empty()) draws.candidates = CandidatePorts();
    const std::size_t count = draws.candidates.size();
    for (std::size_t tried = 0; tried < count; ++tried) {
        const std::uint16_t port = draws.candidates[draws.next];
        draws.next = (draws.next + 1) % count;
        if (draws.held.count(port) || !LockPort(port, draws.held)) continue;
        // The lock comes first: a port is probed only while no other test
        // process can draw it.
        if (PortBindable(port)) return port;
        ReleasePort(port, draws.held);
    }
    const auto [first, last] = KernelPortRange();
    throw std::runtime_error("no unused port outside the kernel's range " + std::to_string(first) + "-" +
                             std::to_string(last));
}

}  // namespace test_support
