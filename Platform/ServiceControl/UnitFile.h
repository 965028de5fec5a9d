#pragma once
// Systemd unit files: the Linux form of registering a service with the
// service control manager. Units live in one directory, by default the
// administrator's unit directory; VNT_SYSTEMD_UNIT_DIR redirects it (tests,
// staging trees).

#include <optional>
#include <string>

// What a service needs beyond the sandbox every unit puts it in (see
// FormatServiceUnit): the service says so itself.
struct ServiceSandboxNeeds {
    // It starts a browser (the PDF maker's chromium), which makes namespaces
    // for its own sandbox and runs the code its script engine writes. Run as
    // root, the service keeps the capabilities to hand it to another account.
    bool startsBrowser = false;
    // It reads the machine's own addresses, which Linux tells only through a
    // netlink socket.
    bool readsOwnAddresses = false;
};

struct ServiceUnit {
    std::string serviceName;       // the unit's name without ".service"
    std::string displayName;       // Description=
    std::string executable;        // absolute path; ExecStart= runs it without arguments
    std::string account;           // User=; empty runs the service as root
    std::string installationRoot;  // Environment=VNT_INSTALL_ROOT=...; empty writes none
    ServiceSandboxNeeds needs;     // written into the unit, not read back
};

// The directory that holds the unit files.
std::string ServiceUnitDirectory();
// True when VNT_SYSTEMD_UNIT_DIR points elsewhere than the default.
bool IsServiceUnitDirectoryRedirected();

// "<directory>/<service name>.service". Throws ServiceControlError for a
// name that is not a valid unit name.
std::string ServiceUnitPath(const std::string& serviceName);

// Writes the unit file, replacing nothing: returns false when the unit is
// already installed. The file appears complete or not at all.
bool InstallServiceUnit(const ServiceUnit& unit);

// The installed unit as FormatServiceUnit wrote it: its names, executable,
// account and installation root, read back from the unit file. Nothing when
// no unit file is installed; ServiceControlError when it cannot be read.
// Lines the unit text does not write are ignored.
std::optional<ServiceUnit> ReadServiceUnit(const std::string& serviceName);

// Deletes the unit file; returns false when it was not installed.
bool RemoveServiceUnit(const std::string& serviceName);
