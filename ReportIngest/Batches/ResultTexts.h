#pragma once
// The texts and flags the fill pass derives from reported values.

#include <string>
#include <vector>

// The results text of a property: each value URL-decoded and encoded again
// so that only control bytes and "%" are escaped (lower-case hex digits),
// followed by a line feed.
std::string BuildResultsText(const std::vector<std::string>& values);

// Whether the "VNT Relay Service Installed" values say the computer is a
// relay: exactly one value containing "Yes", "Main" or "VNT Root Server".
bool IsRelayServiceValue(const std::vector<std::string>& values);
