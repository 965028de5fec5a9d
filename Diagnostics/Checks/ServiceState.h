#pragma once
// Whether a service of this installation is installed and runs, as the
// machine's service manager tells it.
//
// Installed means that the service's unit file is in the unit directory,
// where the service's own "-i" puts it (Platform/ServiceControl/UnitFile.h).
// Running: with a service manager (the daemon manager booted the machine, or
// VNT_SYSTEMCTL names a stand-in for its control program), the control
// program's "is-active" answers 0; else (no service manager, or one that
// does not run it) a process of this installation runs the service's
// program: the program named in the settings (kDiagnosticsProcessesKeyPath,
// a value named after the service), else the unit's executable; a process
// belongs to this installation when its VNT_INSTALL_ROOT is this process's
// installation root (a process whose environment cannot be read counts).
//
// A service without a unit file may still run: started in the console
// ("-d"), as scripts/run and the deployment road of the administration
// tool's README run them. When a process of this installation runs its
// program (the one named in the settings, else the service's own program:
// VNTGather for "GatherService", the service's name for the others), it runs
// without a unit; otherwise it is not installed.

#include <string>

#include "Sharewell/Base/Exceptions.h"

enum class ServiceState { NotInstalled, Stopped, Running, RunningWithoutUnit };

// The state cannot be told: the unit file or the process list cannot be
// read, or the control program cannot be started.
class ServiceStateQueryError : public ExceptionPL {
public:
    using ExceptionPL::ExceptionPL;
};

// The account the service runs as: the unit's "User=", "SYSTEM" when it names
// none or the unit cannot be read.
std::string GetServiceAccountName(const std::string& serviceName);

// Whether the service is there at all: it has a unit file, or a process of
// this installation runs it; false when that cannot be told.
bool IsServicePresent(const std::string& serviceName);

// Whether some process of the installation runs the program: an absolute path
// is compared with the process's executable, a bare name with the
// executable's file name.
bool IsProgramRunningInInstallation(const std::string& program, const std::string& installationRoot);
