#pragma once
// The parts of ClientNotificationRequest that only its own file and its tests use; not for
// other production code.

#include "Windows/ClientNotification/ClientNotificationRequest.h"

// The URL of the request: the relative reference resolved against the
// server URL (a URL without a scheme cannot be resolved: URLInfo's error).
std::string MakeClientNotificationURL(const std::string& serverURL, const std::string& type, std::uint32_t argument,
                                      std::uint32_t argument2, std::optional<std::uint32_t> computerID);
