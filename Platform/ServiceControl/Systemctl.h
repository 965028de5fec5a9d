#pragma once
// Starting and stopping installed services through the daemon manager's
// control program. VNT_SYSTEMCTL names another program to run in its place
// (a machine without a running daemon manager, tests).

#include <string>
#include <vector>

// Runs the control program with the arguments, its output going to ours,
// and returns its exit status (128 + signal number when it was killed).
// Throws ServiceControlError when it cannot be started.
int RunSystemctl(const std::vector<std::string>& arguments);

// "systemctl start <name>.service" and "systemctl stop <name>.service".
int StartServiceUnit(const std::string& serviceName);
int StopServiceUnit(const std::string& serviceName);

// "systemctl daemon-reload", so that a written or removed unit is seen.
int ReloadServiceManager();

// True when the machine was booted with the daemon manager running.
bool IsServiceManagerRunning();
