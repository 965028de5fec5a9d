#pragma once
// The parts of UserLogon that only its own file and its tests use; not for
// other production code.

#include "Windows/System/UserLogon.h"

// Refuses: Windows::Error 1326, also stored as the thread's last error.
UserToken LogOnUser(const char* userName, const char* domain, const char* password, std::uint32_t logonType,
                    std::uint32_t provider);

ProcessHolder StartProcessAsUser(const UserToken& token, const char* applicationName, const char* commandLine,
                                 const ProcessStartOptions& options = {});
