#pragma once
// The parts of ServerTime that only its own file and its tests use; not for
// other production code.

#include "Windows/ClientNotification/ServerTime.h"

// The URL of the request: the reference resolved against the server URL.
std::string MakeServerTimeURL(const std::string& serverURL);
