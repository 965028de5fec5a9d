#pragma once
// The parts of ForwardingPlugIns that only its own file and its tests use; not
// for other production code.

#include "Tools/VNTGather/ForwardingPlugIns.h"

// The URL with its host replaced by the rule's to-host when the host equals
// the rule's from-host (ASCII case ignored); the rule is "from:to". A rule
// without ":" or a URL without scheme or authority leaves the URL alone.
std::string ApplyReplaceHostName(const std::string& url, const std::string& rule);

// Appends "user-agent: " + the override (the request's own value when no
// override is set) + CR LF.
void MakeUserAgentHeader(std::string& block, const std::string& requestUserAgent);
