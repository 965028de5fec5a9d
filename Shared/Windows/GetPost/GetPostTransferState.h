#pragma once
// What the waiting thread and the worker of one GetPost request share. Both
// hold it (shared ownership: the last holder frees it, so a worker abandoned
// during its name lookup can finish after its caller has returned), and
// every field is read and written under one lock.
//
// The state owns the request's socket and a wake-up descriptor. "Closing"
// the socket for a stop wakes the worker out of any wait at once; the
// descriptor itself is closed only when the state goes, so it is never
// reused while the worker might still use it.

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>

#include "Sharewell/Base/DescriptorHandle.h"
#include "Sharewell/Base/Exceptions.h"

// The transfer's wake-up descriptor could not be made; the text holds the
// reason.
VNT_DECLARE_EXCEPTION(GetPostTransferSetupError, ExceptionPL);

class GetPostTransferState {
public:
    // Makes the wake-up descriptor; std::system_error when it cannot.
    GetPostTransferState();
    GetPostTransferState(const GetPostTransferState&) = delete;
    GetPostTransferState& operator=(const GetPostTransferState&) = delete;
    ~GetPostTransferState();

    void SetSocket(int socket);
    int GetSocket();
    // The descriptor that becomes readable when the socket was closed for a stop.
    int GetWakeDescriptor() const { return wake_.Get(); }

    // Waiting thread: stops the transfer (shuts the socket down and wakes the worker).
    void CloseSocketForStop();
    bool IsClosedForStop();

    void SetAbortRequested();
    bool IsAbortRequested();
    void SetMayConnect();
    bool MayConnect();
    void SetLookupStarted();
    bool IsLookupStarted();
    void SetLookupFinished();
    bool IsLookupFinished();

    // Worker: the result and what the waiting thread copies back.
    void RecordResult(int result, int httpStatus, const std::string& serverChallenge,
                      const std::string& proxyChallenge);
    bool IsDone();
    int GetResult();
    int GetHttpStatus();
    std::string GetServerChallenge();
    std::string GetProxyChallenge();

    // Worker: its last act; the waiting thread may join it afterwards.
    void SetWorkerEnded();
    bool HasWorkerEnded();

    // Each waits up to the limit for its change and says whether it came;
    // the polls between the two threads sleep here, so a change ends the
    // sleep at once.
    bool WaitForLookupStarted(std::chrono::milliseconds limit);   // or the worker's end
    bool WaitForLookupFinished(std::chrono::milliseconds limit);  // or the worker's end
    bool WaitForMayConnect(std::chrono::milliseconds limit);      // or the abort request
    bool WaitForWorkerEnded(std::chrono::milliseconds limit);

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    DescriptorHandle socket_;
    DescriptorHandle wake_;
    bool closedForStop_ = false;
    bool abortRequested_ = false;
    bool lookupFinished_ = false;
    bool mayConnect_ = false;
    bool lookupStarted_ = false;
    bool done_ = false;
    bool workerEnded_ = false;
    int result_ = 0;
    int httpStatus_ = 0;
    std::string serverChallenge_;
    std::string proxyChallenge_;
};
