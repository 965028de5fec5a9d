#pragma once
// Test support of the download mirror: a private installation root whose
// inbox and download store are laid out as the server's, an upstream file
// server, and helpers to write request files and read the store.

#include <filesystem>
#include <fstream>
#include <string>

#include "RootServer/DownloadTransfer/UpstreamTestServer.h"
#include "RootServer/RelaySettings/RelaySettings.h"
#include "Sharewell/OpenSSL/OpenSSLHash.h"
#include "Sharewell/Settings/Configuration.h"
#include "Sharewell/TestSupport/SettingsTestSupport.h"

namespace mirror_test {

inline std::string Pattern(std::size_t size, unsigned seed) {
    std::string data(size, '\0');
    for (std::size_t i = 0; i < size; ++i) data[i] = static_cast<char>((i * 29 + seed + i / 5003) % 239);
    return data;
}

inline std::string Sha1(const std::string& data) { return ComputeHash(ConstData(data), GetSHA1Digest()).ToHex(); }

inline std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

inline void WriteAll(const std::string& path, const std::string& text) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

inline bool Exists(const std::string& path) { return std::filesystem::exists(std::filesystem::symlink_status(path)); }

inline void SetAgentNumber(const char* section, const char* subsection, const char* name, const std::string& value) {
    WriteConfigurationString(2, section, subsection, name, ConstData(value));
}

// The folders below a private installation root.
class MirrorFolders {
public:
    MirrorFolders() {
        std::filesystem::create_directories(Inbox());
        std::filesystem::create_directories(Store());
    }
    std::string Inbox() const { return GetInboxLocation(); }
    std::string Store() const { return GetDownloadContentLocation(); }
    std::string Action(std::uint32_t id, const std::string& name = "") const {
        return Store() + "/" + std::to_string(id) + (name.empty() ? "" : "/" + name);
    }
    std::string InboxFile(const std::string& name) const { return Inbox() + "/" + name; }
    std::string Cache(const std::string& hash) const { return Store() + "/sha1/" + hash; }
    const TemporaryInstallationRoot& Root() const { return root_; }

private:
    TemporaryInstallationRoot root_;
};

// "+", the id, then URL and hash lines.
inline std::string RequestText(std::uint32_t id, const std::vector<std::pair<std::string, std::string>>& items,
                               const char* operation = "+") {
    std::string text = std::string(operation) + "\r\n" + std::to_string(id) + "\r\n";
    for (const auto& [url, hash] : items) text += url + "\r\n" + hash + "\r\n";
    return text;
}

}  // namespace mirror_test
