#include "Platform/ServiceControl/UnitFile.h"

#include "Platform/ServiceControl/ServiceControlError.h"
#include "Platform/ServiceControl/UnitFileInternal.h"
#include "Platform/ServiceControl/WritableFolders.h"
#include "Sharewell/Base/DescriptorHandle.h"
#include "Sharewell/Paths/InstallationRoot.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string_view>
#include <vector>

namespace {

std::string SystemErrorText(int error) { return std::strerror(error); }

// Unit names are limited to these characters by the daemon manager; "@"
// (templates) is left out on purpose.
bool IsValidUnitName(const std::string& name) {
    if (name.empty() || name.size() > 200) return false;
    for (char c : name) {
        bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == ':' || c == '-' ||
                  c == '_' || c == '.' || c == '\\';
        if (!ok) return false;
    }
    return true;
}

void RequireOneLine(std::string_view field, std::string_view value) {
    for (char c : value) {
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
            throw ServiceControlError(std::string(field) + " must not contain line breaks or control characters");
    }
    // A trailing backslash would join the next line of the unit file.
    if (!value.empty() && value.back() == '\\')
        throw ServiceControlError(std::string(field) + " must not end with a backslash");
}

// Specifiers start with "%" in every field we write.
std::string EscapeSpecifiers(std::string_view value) {
    std::string out;
    for (char c : value) {
        out += c;
        if (c == '%') out += '%';
    }
    return out;
}

// One double-quoted word of a command line or an assignment: C escapes for
// "\" and the quote, "%%" for specifiers and "$$" for variable expansion.
std::string QuoteWord(std::string_view value, bool escapeDollar) {
    std::string out = "\"";
    for (char c : value) {
        switch (c) {
            case '\\': out += "\\\\"; break;
            case '"': out += "\\\""; break;
            case '%': out += "%%"; break;
            case '$': out += escapeDollar ? "$$" : "$"; break;
            default: out += c;
        }
    }
    out += '"';
    return out;
}

// ReadWritePaths= of the unit: each folder a quoted word, "-" first so that
// one the installation lacks does not stop the service from starting.
std::string WritablePaths(const std::string& root) {
    std::string words;
    for (const char* folder : WritableTopFolders()) {
        if (!words.empty()) words += ' ';
        words += QuoteWord("-" + root + (root.ends_with('/') ? "" : "/") + folder, false);
    }
    return words;
}

// Whether the account's home lies where ProtectHome= hides homes: then the
// service may still read its home (root's database password, for one).
bool HomeIsAmongHomes(const std::string& account) {
    const passwd* entry = ::getpwnam(account.empty() ? "root" : account.c_str());
    const std::string home = entry && entry->pw_dir ? entry->pw_dir : account.empty() ? "/root" : "";
    for (const char* homes : {"/home", "/root", "/run/user"}) {
        const std::string_view prefix(homes);
        if (home == prefix || (home.starts_with(prefix) && home[prefix.size()] == '/')) return true;
    }
    return false;
}

void CheckAccount(const std::string& account) {
    for (char c : account) {
        if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7f || c == '%' || c == '"' || c == '\\')
            throw ServiceControlError("The account name \"" + account + "\" cannot be used for a service");
    }
}

void WriteAll(int fd, const std::string& text) {
    size_t done = 0;
    while (done < text.size()) {
        ssize_t written = ::write(fd, text.data() + done, text.size() - done);
        if (written < 0) {
            if (errno == EINTR) continue;
            throw ServiceControlError("The unit file cannot be written: " + SystemErrorText(errno));
        }
        done += static_cast<size_t>(written);
    }
}

// The inverse of EscapeSpecifiers.
std::string UnescapeSpecifiers(std::string_view value) {
    std::string out;
    for (std::size_t i = 0; i < value.size(); ++i) {
        out += value[i];
        if (value[i] == '%' && i + 1 < value.size() && value[i + 1] == '%') ++i;
    }
    return out;
}

// The inverse of QuoteWord; a value without quotes is taken as it is.
std::string UnquoteWord(std::string_view value, bool escapedDollar) {
    if (value.size() < 2 || value.front() != '"' || value.back() != '"') return std::string(value);
    value = value.substr(1, value.size() - 2);
    std::string out;
    for (std::size_t i = 0; i < value.size(); ++i) {
        const char c = value[i];
        if (i + 1 < value.size()) {
            const char next = value[i + 1];
            if ((c == '\\' && (next == '\\' || next == '"')) ||
                ((c == '%' || (c == '$' && escapedDollar)) && next == c)) {
                out += next;
                ++i;
                continue;
            }
        }
        out += c;
    }
    return out;
}

}  // namespace

std::string ServiceUnitDirectory() {
    const char* overridden = std::getenv("VNT_SYSTEMD_UNIT_DIR");
    if (overridden && *overridden) return overridden;
    return "/etc/systemd/system";
}

bool IsServiceUnitDirectoryRedirected() {
    const char* overridden = std::getenv("VNT_SYSTEMD_UNIT_DIR");
    return overridden && *overridden;
}

std::string ServiceUnitPath(const std::string& serviceName) {
    if (!IsValidUnitName(serviceName)) throw ServiceControlError("\"" + serviceName + "\" is not a valid service name");
    return ServiceUnitDirectory() + "/" + serviceName + ".service";
}

std::string FormatServiceUnit(const ServiceUnit& unit) {
    if (!IsValidUnitName(unit.serviceName))
        throw ServiceControlError("\"" + unit.serviceName + "\" is not a valid service name");
    RequireOneLine("The service name", unit.serviceName);  // it names the journal's lines too
    RequireOneLine("The display name", unit.displayName);
    RequireOneLine("The executable path", unit.executable);
    RequireOneLine("The installation root", unit.installationRoot);
    if (unit.executable.empty() || unit.executable.front() != '/')
        throw ServiceControlError("The service executable must be given by an absolute path");
    CheckAccount(unit.account);

    std::string text;
    text += "[Unit]\n";
    text += "Description=" + EscapeSpecifiers(unit.displayName.empty() ? unit.serviceName : unit.displayName) + "\n";
    // Servers bind their addresses and reach their databases at start.
    text += "Wants=network-online.target\n";
    text += "After=network-online.target\n";
    text += "\n[Service]\n";
    // The service reports readiness and stopping itself (READY=1, STOPPING=1).
    text += "Type=notify\n";
    text += "NotifyAccess=main\n";
    text += "ExecStart=" + QuoteWord(unit.executable, true) + "\n";
    if (!unit.account.empty()) text += "User=" + unit.account + "\n";
    if (!unit.installationRoot.empty())
        text += "Environment=" + QuoteWord("VNT_INSTALL_ROOT=" + unit.installationRoot, false) + "\n";
    // The log writers copy their lines to standard error when it is the
    // journal, so the journal holds them under the service's name.
    text += "StandardOutput=journal\n";
    text += "StandardError=journal\n";
    text += "SyslogIdentifier=" + unit.serviceName + "\n";
    // A service that fails or crashes comes back; a stop it asked for
    // (exit status 0) stays stopped.
    text += "Restart=on-failure\n";
    text += "RestartSec=10\n";
    // A stop waits up to 60 s for the plug-in requests under way before the
    // service gives up on them; only then may the manager kill it.
    text += "TimeoutStopSec=90\n";
    text += "KillMode=mixed\n";
    // The sandbox (UnitFileInternal.h).
    const std::string root = unit.installationRoot.empty() ? kDefaultInstallationRoot : unit.installationRoot;
    text += "NoNewPrivileges=yes\n";
    text += "ProtectSystem=strict\n";
    text += "ReadWritePaths=" + WritablePaths(root) + "\n";
    text += std::string("ProtectHome=") + (HomeIsAmongHomes(unit.account) ? "read-only" : "yes") + "\n";
    text += "PrivateTmp=yes\n";
    text += "PrivateDevices=yes\n";
    text += "ProtectKernelTunables=yes\n";
    text += "ProtectKernelModules=yes\n";
    text += "ProtectKernelLogs=yes\n";
    text += "ProtectControlGroups=yes\n";
    text += "ProtectClock=yes\n";
    text += "ProtectHostname=yes\n";
    text += "RestrictSUIDSGID=yes\n";
    text += "LockPersonality=yes\n";
    text += "RestrictRealtime=yes\n";
    text += std::string("RestrictAddressFamilies=AF_INET AF_INET6 AF_UNIX") +
            (unit.needs.readsOwnAddresses ? " AF_NETLINK" : "") + "\n";
    text += "SystemCallArchitectures=native\n";
    // A browser started as root runs as another account (the PDF maker's
    // PDFUseUnprivileged): handing it over takes these.
    text += std::string("CapabilityBoundingSet=") +
            (unit.needs.startsBrowser && unit.account.empty() ? "CAP_CHOWN CAP_KILL CAP_SETGID CAP_SETUID" : "") + "\n";
    text += "UMask=0027\n";
    // The browser's own sandbox is made of namespaces, and its script engine
    // writes the code it runs.
    if (!unit.needs.startsBrowser) {
        text += "RestrictNamespaces=yes\n";
        text += "MemoryDenyWriteExecute=yes\n";
    }
    text += "\n[Install]\n";
    text += "WantedBy=multi-user.target\n";
    return text;
}

bool IsServiceUnitInstalled(const std::string& serviceName) {
    struct stat status {};
    return ::lstat(ServiceUnitPath(serviceName).c_str(), &status) == 0;
}

bool InstallServiceUnit(const ServiceUnit& unit) {
    const std::string text = FormatServiceUnit(unit);
    const std::string path = ServiceUnitPath(unit.serviceName);

    std::string pattern = path + ".XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    DescriptorHandle file(::mkstemp(name.data()));
    if (file.Get() < 0)
        throw ServiceControlError("The unit file " + path + " cannot be created: " + SystemErrorText(errno));
    const std::string temporary(name.data());
    struct RemoveTemporary {
        const std::string& path;
        ~RemoveTemporary() { ::unlink(path.c_str()); }
    } removeTemporary{temporary};

    WriteAll(file.Get(), text);
    if (::fchmod(file.Get(), 0644) != 0 || ::fsync(file.Get()) != 0)
        throw ServiceControlError("The unit file " + path + " cannot be written: " + SystemErrorText(errno));
    if (file.Close() != 0)
        throw ServiceControlError("The unit file " + path + " cannot be written: " + SystemErrorText(errno));
    // link() never replaces an existing unit, so a concurrent install loses cleanly.
    if (::link(temporary.c_str(), path.c_str()) != 0) {
        if (errno == EEXIST) return false;
        throw ServiceControlError("The unit file " + path + " cannot be created: " + SystemErrorText(errno));
    }
    return true;
}

std::optional<ServiceUnit> ReadServiceUnit(const std::string& serviceName) {
    const std::string path = ServiceUnitPath(serviceName);
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0) {
        if (errno == ENOENT) return std::nullopt;
        throw ServiceControlError("The unit file " + path + " cannot be read: " + SystemErrorText(errno));
    }
    std::ifstream file(path, std::ios::binary);
    if (!file) throw ServiceControlError("The unit file " + path + " cannot be read");
    std::stringstream text;
    text << file.rdbuf();
    if (file.bad()) throw ServiceControlError("The unit file " + path + " cannot be read");

    ServiceUnit unit;
    unit.serviceName = serviceName;
    const std::string rootAssignment = "VNT_INSTALL_ROOT=";
    std::string line;
    while (std::getline(text, line)) {
        const std::size_t equals = line.find('=');
        if (equals == std::string::npos) continue;
        const std::string_view key(line.data(), equals);
        const std::string_view value = std::string_view(line).substr(equals + 1);
        if (key == "Description") {
            unit.displayName = UnescapeSpecifiers(value);
        } else if (key == "ExecStart") {
            unit.executable = UnquoteWord(value, true);
        } else if (key == "User") {
            unit.account = std::string(value);
        } else if (key == "Environment") {
            const std::string assignment = UnquoteWord(value, false);
            if (assignment.starts_with(rootAssignment))
                unit.installationRoot = assignment.substr(rootAssignment.size());
        }
    }
    return unit;
}

bool RemoveServiceUnit(const std::string& serviceName) {
    const std::string path = ServiceUnitPath(serviceName);
    if (::unlink(path.c_str()) == 0) return true;
    if (errno == ENOENT) return false;
    throw ServiceControlError("The unit file " + path + " cannot be removed: " + SystemErrorText(errno));
}
