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

// Every fetch goes to the local forwarding service while set.
void SetFetchThroughService(bool on);

FetchResult& FetchFile(FetchResult& result, const std::string& url, const FileLocation& target, int* progressCounter,
                       HeaderHandler& headerHandler, GetPostConnectionSettings& settings,
                       const FetchProgressCallback& progress, const FetchStatusCallback& status,
                       const FetchStopCallback& stop);
