#pragma once
// The parts of URLResolution that only its own file and its tests use; not for
// other production code.

#include "Sharewell/URL/URLResolution.h"

// A reference with a scheme resolves to its own text.
std::string ResolveReference(const URLInfo& reference, const URLInfo& base);

// RFC 3986 section 5.2.4: the path with its "." and ".." segments removed.
std::string RemoveDotSegments(std::string_view path);
