#include "Windows/GetPost/GetPost.h"

#include <cstring>
#include <string>

#include "Windows/GetPost/GetPostSocket.h"

namespace {

constexpr int kAuthorizationBufferSize = 1024;

// Runs the request until it ends with a status other than an answerable
// 401 or 407; each kind of challenge is answered once.
template <class RunOnce>
int RunWithAuthentication(const char* host, const char* path, GetPostConnectionSettings& settings, int* statusOut,
                          RunOnce runOnce) {
    char authorization[kAuthorizationBufferSize] = "";
    char proxyAuthorization[kAuthorizationBufferSize];
    CopyTextCut(proxyAuthorization, sizeof proxyAuthorization, settings.lastProxyAuthorization.GetText());
    char serverChallenge[kAuthorizationBufferSize];
    char proxyChallenge[kAuthorizationBufferSize];
    char realm[kAuthorizationBufferSize] = "";
    char proxyRealm[kAuthorizationBufferSize] = "";
    bool allow401 = true;
    bool allow407 = true;
    int status = 0;
    int code;
    for (;;) {
        serverChallenge[0] = '\0';
        proxyChallenge[0] = '\0';
        code = runOnce(&status, authorization, proxyAuthorization, serverChallenge, proxyChallenge,
                       kAuthorizationBufferSize);
        if (code != kGetPostOK) break;
        if (statusOut) *statusOut = status;
        bool answered = false;
        if (status == 401) {
            answered = settings.AnswerChallenge(serverChallenge, host, path, authorization, sizeof authorization, realm,
                                                sizeof realm, allow401, 401);
            allow401 = false;
        } else if (status == 407) {
            answered =
                settings.AnswerChallenge(proxyChallenge, host, path, proxyAuthorization, sizeof proxyAuthorization,
                                         proxyRealm, sizeof proxyRealm, allow407, 407);
            allow407 = false;
        } else {
            break;
        }
        if (!answered) {
            code = kGetPostStopped;
            break;
        }
    }
    if (code == kGetPostOK && status == 200) {
        if (proxyAuthorization[0] != '\0') settings.lastProxyAuthorization = proxyAuthorization;
    } else {
        settings.lastProxyAuthorization = Stringy();
    }
    return code;
}

struct SplitURL {
    int code = kGetPostOK;
    HTTPURLParts parts;
};

// Checks and splits the URL; a non-zero code ends the request.
SplitURL CheckAndSplit(const char* url) {
    SplitURL split;
    if (!url || !*url) {
        split.code = kGetPostBadURL;
        return split;
    }
    if (!StartSocketLibrary()) {
        split.code = kGetPostSocketStart;
        return split;
    }
    if (std::strncmp(url, "http://", 7) != 0) {
        EndSocketLibrary();
        split.code = kGetPostProtocol;
        return split;
    }
    try {
        split.parts = SplitHTTPURL(url + 7, DefaultHTTPPort());
    } catch (...) {
        EndSocketLibrary();
        split.code = kGetPostMemory;
        return split;
    }
    if (!split.parts.hasPath) {
        // Without a "/" there is neither host nor path to ask for.
        EndSocketLibrary();
        split.code = kGetPostBadServerName;
    }
    return split;
}

}  // namespace

int HTTPGetWithAuthentication(const char* host, std::uint16_t port, const char* path,
                              GetPostConnectionSettings& settings, const char* outputFile, HeaderHandler* headerHandler,
                              int* statusOut, int timeoutSeconds, const GetPostProgressCallback& progressCallback,
                              const GetPostStatusCallback& statusCallback, GetStopFunctor& stop) {
    return RunWithAuthentication(host, path, settings, statusOut,
                                 [&](int* status, const char* authorization, const char* proxyAuthorization,
                                     char* serverChallenge, char* proxyChallenge, int challengeSize) {
                                     return RunHTTPGetThread(
                                         host, port, path, outputFile, headerHandler, status, progressCallback,
                                         statusCallback, stop, authorization, proxyAuthorization, serverChallenge,
                                         challengeSize, proxyChallenge, challengeSize, settings.proxyHost.GetText(),
                                         settings.proxyPort, timeoutSeconds, settings.maximumResponseBytes);
                                 });
}

int HTTPPostWithAuthentication(const char* host, std::uint16_t port, const char* path,
                               GetPostConnectionSettings& settings, const char* fileToSend, const char* outputFile,
                               HeaderHandler* headerHandler, int* statusOut, int timeoutSeconds,
                               const GetPostProgressCallback& progressCallback,
                               const GetPostStatusCallback& statusCallback, GetStopFunctor& stop) {
    return RunWithAuthentication(
        host, path, settings, statusOut,
        [&](int* status, const char* authorization, const char* proxyAuthorization, char* serverChallenge,
            char* proxyChallenge, int challengeSize) {
            return RunHTTPPostThread(host, port, path, fileToSend, outputFile, headerHandler, status, progressCallback,
                                     statusCallback, stop, authorization, proxyAuthorization, serverChallenge,
                                     challengeSize, proxyChallenge, challengeSize, settings.proxyHost.GetText(),
                                     settings.proxyPort, timeoutSeconds, settings.maximumResponseBytes);
        });
}

int HTTPGet(const char* url, GetPostConnectionSettings& settings, const char* outputFile, HeaderHandler* headerHandler,
            int* statusOut, int timeoutSeconds, const GetPostProgressCallback& progressCallback,
            const GetPostStatusCallback& statusCallback, GetStopFunctor& stop) {
    const SplitURL split = CheckAndSplit(url);
    if (split.code != kGetPostOK) return split.code;
    const int code = HTTPGetWithAuthentication(split.parts.host.c_str(), split.parts.port, split.parts.path.c_str(),
                                               settings, outputFile, headerHandler, statusOut, timeoutSeconds,
                                               progressCallback, statusCallback, stop);
    EndSocketLibrary();
    return code;
}

int HTTPPost(const char* url, GetPostConnectionSettings& settings, const char* fileToSend, const char* outputFile,
             HeaderHandler* headerHandler, int* statusOut, int timeoutSeconds,
             const GetPostProgressCallback& progressCallback, const GetPostStatusCallback& statusCallback,
             GetStopFunctor& stop) {
    const SplitURL split = CheckAndSplit(url);
    if (split.code != kGetPostOK) return split.code;
    const int code = HTTPPostWithAuthentication(split.parts.host.c_str(), split.parts.port, split.parts.path.c_str(),
                                                settings, fileToSend, outputFile, headerHandler, statusOut,
                                                timeoutSeconds, progressCallback, statusCallback, stop);
    EndSocketLibrary();
    return code;
}

int HTTPGetCapturingHeader(const char* url, const char* outputFile, const char* captureName, char* captureBuffer,
                           int captureBufferSize, int* statusOut, const char* requestHeaders, int timeoutSeconds,
                           GetStopFunctor& stop, GetPostConnectionSettings& settings) {
    try {
        ReplaceRequestHeaderHandler handler(requestHeaders, captureName);
        const int code = HTTPGet(url, settings, outputFile, &handler, statusOut, timeoutSeconds, {}, {}, stop);
        if (captureBuffer && captureBufferSize > 0)
            CopyTextCut(captureBuffer, captureBufferSize, handler.GetCapturedValue().GetText());
        return code;
    } catch (...) {
        return kGetPostException;
    }
}

int HTTPPostCapturingHeader(const char* url, const char* fileToSend, const char* outputFile, const char* captureName,
                            char* captureBuffer, int captureBufferSize, int* statusOut, const char* requestHeaders,
                            int timeoutSeconds, GetStopFunctor& stop, GetPostConnectionSettings& settings) {
    try {
        ReplaceRequestHeaderHandler handler(requestHeaders, captureName);
        const int code =
            HTTPPost(url, settings, fileToSend, outputFile, &handler, statusOut, timeoutSeconds, {}, {}, stop);
        if (captureBuffer && captureBufferSize > 0)
            CopyTextCut(captureBuffer, captureBufferSize, handler.GetCapturedValue().GetText());
        return code;
    } catch (...) {
        return kGetPostException;
    }
}

int HTTPGetWithHeaders(const char* url, const char* outputFile, const char* captureName, char* captureBuffer,
                       int captureBufferSize, int* statusOut, const char* requestHeaders,
                       GetPostConnectionSettings& settings, std::function<bool()> stopFunction) {
    GetStopAdapter stop(std::move(stopFunction));
    return HTTPGetCapturingHeader(url, outputFile, captureName, captureBuffer, captureBufferSize, statusOut,
                                  requestHeaders, kGetPostDefaultTimeoutSeconds, stop, settings);
}

int HTTPGetDefaultHeaders(const char* url, const char* outputFile, const char* captureName, char* captureBuffer,
                          int captureBufferSize, int* statusOut, GetPostConnectionSettings& settings,
                          std::function<bool()> stopFunction) {
    return HTTPGetWithHeaders(url, outputFile, captureName, captureBuffer, captureBufferSize, statusOut, nullptr,
                              settings, std::move(stopFunction));
}

int HTTPPostWithHeaders(const char* url, const char* fileToSend, const char* outputFile, const char* captureName,
                        char* captureBuffer, int captureBufferSize, int* statusOut, const char* requestHeaders,
                        GetPostConnectionSettings& settings, std::function<bool()> stopFunction) {
    GetStopAdapter stop(std::move(stopFunction));
    return HTTPPostCapturingHeader(url, fileToSend, outputFile, captureName, captureBuffer, captureBufferSize,
                                   statusOut, requestHeaders, kGetPostDefaultTimeoutSeconds, stop, settings);
}

int HTTPPostDefaultHeaders(const char* url, const char* fileToSend, const char* outputFile, const char* captureName,
                           char* captureBuffer, int captureBufferSize, int* statusOut, int timeoutSeconds,
                           GetStopFunctor& stop, GetPostConnectionSettings& settings) {
    return HTTPPostCapturingHeader(url, fileToSend, outputFile, captureName, captureBuffer, captureBufferSize,
                                   statusOut, nullptr, timeoutSeconds, stop, settings);
}
