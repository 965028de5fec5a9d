#include "Diagnostics/Checks/ServiceState.h"

#include <dirent.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>

#include "Diagnostics/Checks/InstallationSettings.h"
#include "Diagnostics/Checks/ServiceStateInternal.h"
#include "Platform/ServiceControl/ServiceControlError.h"
#include "Platform/ServiceControl/Systemctl.h"
#include "Platform/ServiceControl/UnitFile.h"
#include "Sharewell/Files/FileErrors.h"
#include "Sharewell/Files/FileLocation.h"
#include "Sharewell/Files/WholeFiles.h"
#include "Sharewell/Paths/InstallationRoot.h"
#include "Windows/Registry/Registry.h"

namespace {

bool HasServiceManager() {
    const char* standIn = std::getenv("VNT_SYSTEMCTL");
    return (standIn && *standIn) || IsServiceManagerRunning();
}

// A path with its symbolic links resolved where they can be; the path as it
// is otherwise.
std::string Resolved(const std::string& path) {
    std::error_code error;
    const std::filesystem::path resolved = std::filesystem::weakly_canonical(path, error);
    return error ? path : resolved.string();
}

std::string WithoutTrailingSlashes(std::string path) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

// The whole content of a /proc file; nothing when it cannot be read. A file
// the process may not read sets `denied`.
std::optional<std::string> ReadProcFile(const std::string& path, bool& denied) {
    try {
        return ReadFileToString(FileLocation(path));
    } catch (const FilePermissionError&) {
        denied = true;
    } catch (const FileIOError&) {
        denied = false;
    }
    return std::nullopt;
}

// The executable a process runs; nothing for a process that has ended, a
// kernel thread or one out of reach.
std::optional<std::string> ProcessExecutable(const std::string& process) {
    char target[4096];
    const ssize_t length = ::readlink((process + "/exe").c_str(), target, sizeof target - 1);
    if (length >= 0) {
        std::string executable(target, static_cast<std::size_t>(length));
        // A program file replaced while it runs (a new build) is still the program.
        const std::string deleted = " (deleted)";
        if (executable.ends_with(deleted)) executable.erase(executable.size() - deleted.size());
        return executable;
    }
    if (errno != EACCES && errno != EPERM) return std::nullopt;
    // Another user's process: its command line is readable to all.
    bool denied = false;
    const std::optional<std::string> commandLine = ReadProcFile(process + "/cmdline", denied);
    if (!commandLine || commandLine->empty()) return std::nullopt;
    return std::string(commandLine->c_str());
}

// Whether the process belongs to the installation; one whose environment
// cannot be read is given the benefit of the doubt.
bool BelongsToInstallation(const std::string& process, const std::string& installationRoot) {
    bool denied = false;
    const std::optional<std::string> environment = ReadProcFile(process + "/environ", denied);
    if (!environment) return denied;
    std::string root = kDefaultInstallationRoot;
    const std::string prefix = std::string(kInstallationRootVariable) + "=";
    for (std::size_t start = 0; start < environment->size();) {
        std::size_t end = environment->find('\0', start);
        if (end == std::string::npos) end = environment->size();
        const std::string_view entry(environment->data() + start, end - start);
        if (entry.starts_with(prefix) && entry.size() > prefix.size()) root = entry.substr(prefix.size());
        start = end + 1;
    }
    return Resolved(WithoutTrailingSlashes(root)) == Resolved(WithoutTrailingSlashes(installationRoot));
}

bool IsNumber(const char* name) {
    if (!*name) return false;
    for (; *name; ++name)
        if (*name < '0' || *name > '9') return false;
    return true;
}

// The program of a service: the one the settings name, else the unit's
// executable, else (no unit: a service started in the console) the file
// name of the service's own program.
std::string ServiceProgram(const std::string& serviceName, const std::optional<ServiceUnit>& unit) {
    const std::string named = ReadRegistryTextOr(HKEY_LOCAL_MACHINE, kDiagnosticsProcessesKeyPath, serviceName, "");
    if (!named.empty()) return named;
    if (unit) return unit->executable;
    return serviceName == "GatherService" ? std::string("VNTGather") : serviceName;
}

}  // namespace

namespace {

// The /proc folder of a process of the installation that runs the program;
// nothing when none does.
std::optional<std::string> FindProgramProcess(const std::string& program, const std::string& installationRoot) {
    const bool byPath = program.find('/') != std::string::npos;
    const std::string wanted = byPath ? Resolved(program) : program;
    DIR* folder = ::opendir("/proc");
    if (!folder) throw ServiceStateQueryError(std::string("The process list cannot be read: ") + std::strerror(errno));
    struct CloseFolder {
        DIR* folder;
        ~CloseFolder() { ::closedir(folder); }
    } closeFolder{folder};
    while (const dirent* entry = ::readdir(folder)) {
        if (!IsNumber(entry->d_name)) continue;
        const std::string process = std::string("/proc/") + entry->d_name;
        const std::optional<std::string> executable = ProcessExecutable(process);
        if (!executable) continue;
        const bool matches = byPath ? (*executable == program || Resolved(*executable) == wanted)
                                    : std::filesystem::path(*executable).filename() == program;
        if (matches && BelongsToInstallation(process, installationRoot)) return process;
    }
    return std::nullopt;
}

// The value of a variable in an environment block (NUL-separated);
// nothing when it is not set.
std::optional<std::string> Variable(const std::string& environment, const std::string& name) {
    const std::string prefix = name + "=";
    for (std::size_t start = 0; start < environment.size();) {
        std::size_t end = environment.find('\0', start);
        if (end == std::string::npos) end = environment.size();
        const std::string_view entry(environment.data() + start, end - start);
        if (entry.starts_with(prefix)) return std::string(entry.substr(prefix.size()));
        start = end + 1;
    }
    return std::nullopt;
}

}  // namespace

bool IsProgramRunningInInstallation(const std::string& program, const std::string& installationRoot) {
    return FindProgramProcess(program, installationRoot).has_value();
}

std::optional<std::string> ServiceProcessPasswordFile(const std::string& serviceName) {
    try {
        const std::optional<std::string> process =
            FindProgramProcess(ServiceProgram(serviceName, ReadServiceUnit(serviceName)), InstallationRoot());
        if (!process) return std::nullopt;
        bool denied = false;
        const std::optional<std::string> environment = ReadProcFile(*process + "/environ", denied);
        if (!environment) return std::nullopt;
        if (const std::optional<std::string> named = Variable(*environment, "PGPASSFILE"); named && !named->empty())
            return named;
        struct stat status {};
        if (::stat(process->c_str(), &status) != 0) return std::nullopt;
        const passwd* account = ::getpwuid(status.st_uid);
        if (!account || !account->pw_dir) return std::nullopt;
        return std::string(account->pw_dir) + "/.pgpass";
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

ServiceState QueryServiceState(const std::string& serviceName) {
    std::optional<ServiceUnit> unit;
    try {
        unit = ReadServiceUnit(serviceName);
    } catch (const ServiceControlError& error) {
        throw ServiceStateQueryError(error.what());
    }
    if (unit && HasServiceManager()) {
        try {
            if (RunSystemctl({"is-active", "--quiet", serviceName + ".service"}) == 0) return ServiceState::Running;
        } catch (const ServiceControlError& error) {
            throw ServiceStateQueryError(error.what());
        }
    }
    // The service manager does not run it (or there is none): a process of
    // this installation may, started in the console.
    if (IsProgramRunningInInstallation(ServiceProgram(serviceName, unit), InstallationRoot())) {
        return unit ? ServiceState::Running : ServiceState::RunningWithoutUnit;
    }
    return unit ? ServiceState::Stopped : ServiceState::NotInstalled;
}

bool IsServicePresent(const std::string& serviceName) {
    try {
        return QueryServiceState(serviceName) != ServiceState::NotInstalled;
    } catch (const std::exception&) {
        return false;
    }
}

std::string GetServiceAccountName(const std::string& serviceName) {
    try {
        const std::optional<ServiceUnit> unit = ReadServiceUnit(serviceName);
        if (unit && !unit->account.empty()) return unit->account;
    } catch (const std::exception&) {}
    return "SYSTEM";
}
