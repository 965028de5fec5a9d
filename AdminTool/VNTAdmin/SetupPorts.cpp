#include "AdminTool/VNTAdmin/SetupPorts.h"

#include <cctype>
#include <fstream>
#include <optional>
#include <string>

#include "AdminTool/VNTAdmin/SetupFiles.h"
#include "Sharewell/CommandLine/CommandLine.h"
#include "Sharewell/Files/WholeFiles.h"
#include "Sharewell/Paths/InstallationRoot.h"

namespace {

// The value of the first line that starts with the name (compared without
// regard to case), up to the line's end; empty when there is none.
std::string LineValue(const FileLocation& file, const std::string& name) {
    std::ifstream stream(file.GetSystemPath(), std::ios::binary);
    std::string line;
    while (std::getline(stream, line)) {
        if (line.size() < name.size()) continue;
        bool same = true;
        for (std::size_t i = 0; i < name.size() && same; ++i) {
            same = std::tolower(static_cast<unsigned char>(line[i])) == name[i];
        }
        if (!same) continue;
        std::string value = line.substr(name.size());
        while (!value.empty() && (value.back() == '\r' || value.back() == ' ')) value.pop_back();
        while (!value.empty() && value.front() == ' ') value.erase(0, 1);
        return value;
    }
    return {};
}

// The port of an http address ("http://host:port/..."; 80 without one);
// nothing when the text holds no such address.
std::optional<unsigned> AddressPort(const std::string& address) {
    const std::size_t scheme = address.find("://");
    if (scheme == std::string::npos) return std::nullopt;
    const std::size_t start = scheme + 3;
    const std::string authority = address.substr(start, address.find('/', start) - start);
    const std::size_t colon = authority.rfind(':');
    if (colon == std::string::npos || authority.find(']', colon) != std::string::npos) return 80;
    const std::string digits = authority.substr(colon + 1);
    if (digits.empty() || digits.size() > 5 || digits.find_first_not_of("0123456789") != std::string::npos)
        return std::nullopt;
    return static_cast<unsigned>(std::stoul(digits));
}

void RefuseOtherPort(const SetupValues& setup, const FileLocation& file, const std::string& what,
                     const std::string& address) {
    const std::optional<unsigned> port = AddressPort(address);
    if (!port || *port == *setup.rootPort) return;
    throw UsageError("--root-port " + std::to_string(*setup.rootPort) + ": the deployment was made with port " +
                     std::to_string(*port) + ", which " + what + " (" + file.str() +
                     ") names; a deployment keeps its root server's port (leave out --root-port, or give " +
                     std::to_string(*port) + ")");
}

// The certificates folder's masthead is another installation's when this
// one holds none of its own, or another one, in its propagation server's
// folder (a second installation on the machine, set up as root with the
// default folder the first one took).
bool IsAnotherInstallationsMasthead(const FileLocation& masthead) {
    const FileLocation own(InstallationPath("PropServer/actionsite.apxm"));
    return !PathExists(own) || ReadFileToString(own) != ReadFileToString(masthead);
}

void RefuseAnotherInstallationsCertificates(const SetupValues& setup, const FileLocation& masthead) {
    const std::optional<unsigned> port = AddressPort(LineValue(masthead, "x-patchel-site-gather-url:"));
    if (!port || *port == *setup.rootPort || !IsAnotherInstallationsMasthead(masthead)) return;
    throw UsageError("--root-port " + std::to_string(*setup.rootPort) + ": the certificates folder " +
                     setup.certificates.str() + " holds the masthead of a deployment made with port " +
                     std::to_string(*port) + " (" + masthead.str() +
                     "), which this installation does not serve: it is another installation's. Give this one "
                     "folders of its own: --certificates FOLDER for its certificates and masthead, and "
                     "--first-administrator-keys FOLDER for its first administrator's key");
}

}  // namespace

void CheckPortOptions(const SetupValues& setup) {
    if (!setup.rootPort) return;
    // The masthead is signed: the agents of the deployment reach the root
    // server at its address, so a port other than its own cannot apply.
    const FileLocation masthead(setup.certificates.str() + "/ActionSite.apxm");
    if (PathExists(masthead)) {
        RefuseAnotherInstallationsCertificates(setup, masthead);
        RefuseOtherPort(setup, masthead, "its masthead", LineValue(masthead, "x-patchel-site-gather-url:"));
    }
    const FileLocation configuration(InstallationPath("PropServer/actionsite.config"));
    if (PathExists(configuration)) {
        RefuseOtherPort(setup, configuration, "the action site's configuration",
                        LineValue(configuration, "gatherlocation="));
    }
}
