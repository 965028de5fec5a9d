#pragma once
// The programs VNTAdmin setup runs, each with an argument vector (no shell):
// the installation's own tools, `systemctl start` for the services' units,
// and the waits for a started server to answer on its loopback port.

#include <string>
#include <vector>

// Runs the program (the installation's bin folder's when there, else found
// on PATH) and waits for it; ExceptionPL naming it when it cannot start or
// ends with another status than 0. Its output goes where this process's goes.
void RunProgram(const std::string& name, const std::vector<std::string>& arguments);

// systemctl start UNIT... (RunSystemctl: VNT_SYSTEMCTL names another control
// program); ExceptionPL with its exit status when it fails.
void StartUnits(const std::vector<std::string>& units);
// systemctl restart UNIT...: a unit that runs stops and starts again (with
// the settings written since), one that does not starts.
void RestartUnits(const std::vector<std::string>& units);
// systemctl disable --now UNIT...: the units no longer start at boot, and
// stop when they run.
void DisableUnits(const std::vector<std::string>& units);
// Whether the unit runs (systemctl is-active); false when that cannot be
// told (no control program, no daemon manager).
bool IsUnitActive(const std::string& unit);

// Whether something accepts connections on 127.0.0.1 at the port.
bool IsListening(unsigned port);
// Waits up to `seconds` for the port to accept connections; whether it did.
bool WaitUntilListening(unsigned port, int seconds);
