#pragma once
// What this Linux machine is, for the checks of the machine itself: the
// system and version its os-release file names, whether that is a system
// the server suite supports, and whether Samba's configuration makes the
// machine a domain controller (the host of a domain's directory).

#include <optional>
#include <string>

// The os-release fields the server-system check reads.
struct OperatingSystemRelease {
    std::string id;         // "debian"
    std::string versionId;  // "12"
    std::string prettyName;
};

// The file VNT_OS_RELEASE names when it is set, else /etc/os-release, else
// /usr/lib/os-release; nothing when none can be read.
std::optional<OperatingSystemRelease> ReadOperatingSystemRelease();

// The system the suite is built and tested on, at its version or a later
// one: Debian 12 or later.
bool IsSupportedServerSystem(const OperatingSystemRelease& release);

enum class DirectoryServerRole {
    None,              // no Samba configuration, or one without a domain controller's role
    DomainController,  // an Active Directory or classic (NT4) domain controller
    Unreadable,        // the configuration exists but cannot be read
};

// The role Samba's configuration (VNT_SAMBA_CONFIG when set, else
// /etc/samba/smb.conf) gives the machine: its global "server role" names a
// domain controller ("active directory domain controller", "domain
// controller", "dc", "classic primary domain controller", "classic backup
// domain controller"), or, with the role left at "auto", "domain logons"
// is on.
DirectoryServerRole ReadDirectoryServerRole();
