#pragma once
// The parts of UrlFetch that only its own file and its tests use; not for
// other production code.

#include "RootServer/UrlFetch/UrlFetch.h"

// True when the library transport is off, or when the URL begins with
// "https://", "http://" or "ftp://" (exact case) and the library can parse it.
bool IsMonikerUrl(const std::string& url);

FetchResult& FetchListing(FetchResult& result, const std::string& url, const FileLocation& target,
                          HeaderHandler& headerHandler, const FetchStopCallback& stop,
                          GetPostConnectionSettings& settings);
