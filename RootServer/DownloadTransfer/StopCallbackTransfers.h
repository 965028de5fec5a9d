#pragma once
// The GetPost client's GET and POST with a plain stop function (true: stop
// now; an empty function never stops) and the 60-second time-out. They
// return the client's code (Windows/GetPost/GetPostResult.h).

#include <functional>

#include "Windows/GetPost/GetPost.h"

int HTTPGetWithStopCallback(const char* url, const char* outputFile, GetPostConnectionSettings& settings,
                            HeaderHandler* headerHandler, int* statusOut, const GetPostProgressCallback& progress,
                            const GetPostStatusCallback& status, const std::function<bool()>& stop);
int HTTPPostWithStopCallback(const char* url, const char* fileToSend, const char* outputFile,
                             GetPostConnectionSettings& settings, HeaderHandler* headerHandler, int* statusOut,
                             const GetPostProgressCallback& progress, const GetPostStatusCallback& status,
                             const std::function<bool()>& stop);
