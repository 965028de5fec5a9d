#pragma once
// The parts of UnitFile that only its own file and its tests use; not for
// other production code.

#include "Platform/ServiceControl/UnitFile.h"

// The text of the unit file. Throws ServiceControlError for a field that a
// unit file cannot carry (line breaks, a relative executable, ...).
//
// Every unit puts its service in systemd's sandbox: it sees the system
// read-only but for the installation's writable folders (ReadWritePaths:
// WritableFolders.h, below the unit's installation root or the default
// one), the home folders not at all (read-only when its own home lies
// there: root's database password, for one), a /tmp and /dev of its own without devices, the
// kernel's settings, modules, log, control groups, clock and host name out
// of reach, no privilege to gain (no capability at all, no set-user-id
// file), IP and local sockets only, no other namespaces, no memory both
// written and run, and files it creates closed to others (UMask=0027).
// ServiceSandboxNeeds opens what a service needs beyond that.
std::string FormatServiceUnit(const ServiceUnit& unit);

bool IsServiceUnitInstalled(const std::string& serviceName);
