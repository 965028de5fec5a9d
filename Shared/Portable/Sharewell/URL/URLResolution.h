#pragma once
// Resolution of a URL reference against a base URL (the generic algorithm of
// RFC 3986, section 5.2), with two rules of this system's own:
//   - the base must have a scheme (else NeedAbsolute) and an authority or an
//     absolute path (else OpaqueError), whatever the reference;
//   - a reference that is empty up to its fragment and has no fragment keeps
//     the base's fragment.
// Dot segments ("." and "..") are removed from the resulting path, and ".."
// never climbs above the root.

#include <string>

#include "Sharewell/Base/ConstData.h"
#include "Sharewell/URL/URLInfo.h"

// A reference text with a scheme is returned unchanged; otherwise both texts
// are parsed and resolved.
std::string ResolveURL(ConstData reference, ConstData base);

// A plain (unescaped) text taken as one relative path segment: escaped with
// EscapeURLSegmentText, then resolved against the base.
std::string ResolveEscapedPath(ConstData base, ConstData path);
