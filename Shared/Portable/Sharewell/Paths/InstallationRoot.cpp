#include "Sharewell/Paths/InstallationRoot.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>

std::string InstallationRoot() {
    const char* value = std::getenv(kInstallationRootVariable);
    std::string root = (value && *value) ? value : kDefaultInstallationRoot;
    while (root.size() > 1 && root.back() == '/') root.pop_back();
    return root;
}

std::string InstallationPath(std::string_view relative) {
    while (!relative.empty() && relative.front() == '/') relative.remove_prefix(1);
    std::string path = InstallationRoot();
    if (relative.empty()) return path;
    if (path.back() != '/') path += '/';
    path += relative;
    return path;
}

std::string RegistryDirectory() { return InstallationPath("var/registry"); }
std::string RootRegistryDirectory() { return InstallationPath("etc/registry"); }
std::string LogDirectory() { return InstallationPath("var/log"); }
std::string DataDirectory() { return InstallationPath("var/lib"); }
std::string ConfigurationDirectory() { return InstallationPath("etc"); }
std::string ProgramDirectory() { return InstallationPath("bin"); }

std::string ResolveLogFilePath(const std::string& path) {
    if (path.empty() || std::filesystem::path(path).is_absolute()) return path;
    const std::filesystem::path full = std::filesystem::path(LogDirectory()) / path;
    std::error_code ignored;
    std::filesystem::create_directories(full.parent_path(), ignored);
    return full.string();
}

std::string InstallationProgramPath(const std::string& name, std::string_view buildPath) {
    const std::string installed = ProgramDirectory() + "/" + name;
    if (::access(installed.c_str(), X_OK) == 0) return installed;
    std::error_code error;
    std::filesystem::path folder = std::filesystem::read_symlink("/proc/self/exe", error).parent_path();
    for (; !error && !folder.empty() && folder != folder.root_path(); folder = folder.parent_path()) {
        if (!std::filesystem::exists(folder / "CMakeCache.txt", error)) continue;
        const std::filesystem::path built = folder / buildPath;
        if (::access(built.c_str(), X_OK) == 0) return built.string();
        break;
    }
    return name;
}
