/*
 * Both functions wrap the caller's stop function in the adapter the GetPost client takes, pass the
 * other arguments on in the client's own order and return its result unchanged.
 */
#include "RootServer/DownloadTransfer/StopCallbackTransfers.h"

int HTTPGetWithStopCallback(const char* url, const char* outputFile, GetPostConnectionSettings& settings,
                            HeaderHandler* headerHandler, int* statusOut, const GetPostProgressCallback& progress,
                            const GetPostStatusCallback& status, const std::function<bool()>& stop) {
    // A named local, so the adapter lives until HTTPGet has returned.
    GetStopAdapter stopAdapter(stop);
    return HTTPGet(url, settings, outputFile, headerHandler, statusOut, kGetPostDefaultTimeoutSeconds, progress, status,
                   stopAdapter);
}

int HTTPPostWithStopCallback(const char* url, const char* fileToSend, const char* outputFile,
                             GetPostConnectionSettings& settings, HeaderHandler* headerHandler, int* statusOut,
                             const GetPostProgressCallback& progress, const GetPostStatusCallback& status,
                             const std::function<bool()>& stop) {
    GetStopAdapter stopAdapter(stop);
    // fileToSend and outputFile are both const char*, so swapping them here would still compile.
    return HTTPPost(url, settings, fileToSend, outputFile, headerHandler, statusOut, kGetPostDefaultTimeoutSeconds,
                    progress, status, stopAdapter);
}
