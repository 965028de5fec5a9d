#pragma once
// The parts of ForwardingCredentials that only its own file and the tests
// use; not for other production code.

#include "RootServer/DownloadTransfer/ForwardingCredentials.h"

// SignForwardingRequest with the secret, the time and the nonce given.
std::string MakeForwardingAuthorization(const std::string& secret, std::int64_t time, const std::string& nonce,
                                        const std::string& plugIn, const std::string& requestType,
                                        const std::string& url);
