#include "RootServer/Server/ClientRegisterPlugIn.h"

#include <chrono>
#include <thread>

#include "RootServer/PlugIn/PlugInLogFunctor.h"
#include "RootServer/PlugIn/RegisterGetStop.h"
#include "RootServer/PlugIn/RootServerPlugInPaths.h"
#include "RootServer/StopFlag/ServiceStopFlag.h"
#include "Sharewell/HTTP/Server/HTTPPlugInInterface.h"
#include "Sharewell/ReportSender/ReportSender.h"
#include "Sharewell/Threads/ThreadStarter.h"

namespace {

// How often the workers look whether the service stops while they wait.
constexpr std::chrono::milliseconds kStopSlice{100};

std::uint64_t SecondsSince1970() {
    return static_cast<std::uint64_t>(
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count());
}

}  // namespace

bool RegistrationListWriteGate::WriteIfDue(std::uint64_t nowSeconds, std::uint32_t periodSeconds,
                                           const std::function<void()>& write) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (writing_ || nowSeconds - lastWrite_ <= periodSeconds) return false;
        writing_ = true;
    }
    auto finish = [this, nowSeconds] {
        std::lock_guard<std::mutex> lock(mutex_);
        lastWrite_ = static_cast<std::uint32_t>(nowSeconds);
        writing_ = false;
    };
    try {
        write();
    } catch (...) {
        finish();
        throw;
    }
    finish();
    return true;
}

ClientRegisterPlugIn::ClientRegisterPlugIn(const RootServerSubsystems& subsystems)
    : RootServerPlugIn(kClientRegisterPlugInPath, "ClientRegister: ", PlugInFailureStyle::ClientRegister200),
      subsystems_(subsystems) {}

ClientRegisterPlugIn::~ClientRegisterPlugIn() {
    stop_ = true;
    const auto running = [this] {
        return (workerStarted_ && !workerEnded_) || (parentWorkerStarted_ && !parentWorkerEnded_);
    };
    for (int i = 0; i < 100 && running(); ++i) std::this_thread::sleep_for(kStopSlice);
}

void ClientRegisterPlugIn::Start() {
    if (!subsystems_.clientRegistration) {
        // No client registration in this server: no workers.
        workerEnded_ = true;
        parentWorkerEnded_ = true;
        return;
    }
    try {
        workerStarted_ = true;
        StartDetachedThread([this] { RunWorker(); });
    } catch (...) {
        workerEnded_ = true;
        parentWorkerEnded_ = true;
        throw;
    }
    try {
        parentWorkerStarted_ = true;
        StartDetachedThread([this] { RunParentRegistrationWorker(); });
    } catch (...) {
        parentWorkerEnded_ = true;
        throw;
    }
}

void ClientRegisterPlugIn::Stop() { stop_ = true; }

bool ClientRegisterPlugIn::IsStopped() { return workerEnded_ && parentWorkerEnded_; }

bool ClientRegisterPlugIn::StopRequested() const { return stop_ || IsServiceStopping(); }

void ClientRegisterPlugIn::RunWorker() {
    while (!StopRequested()) {
        try {
            subsystems_.clientRegistration->RunNotificationPass();
        } catch (...) {
            for (int i = 0; i < 10 && !StopRequested(); ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(1000));
        }
    }
    workerEnded_ = true;
}

// The registration with a parent is an HTTP exchange that may wait up to a
// minute for an unreachable parent: a worker of its own, so that the
// notification passes never wait for it.
void ClientRegisterPlugIn::RunParentRegistrationWorker() {
    while (!StopRequested()) {
        const std::uint32_t seconds = subsystems_.clientRegistration->RegisterWithParent();
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        while (!StopRequested() && std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(kStopSlice);
    }
    parentWorkerEnded_ = true;
}

void ClientRegisterPlugIn::Serve(HTTPPlugInInterface& request, ClientWriter& writer, PlugInLogFunctor* log) {
    ClientRegistrationSubsystem* registration = subsystems_.clientRegistration.get();
    if (!registration) ThrowHandlerUnavailable("Client registration", log);
    RegisterGetStop stop(request);
    registration->ServeRegistration(ClientRegisterCall{
        writer, request.GetURL(), request.GetMethod(), request.GetClientAddress(), request.GetHeader("User-Agent"),
        request.GetHeader(kRelayedAgentHeader), request.GetContentLength(), *log, stop});
    listWriteGate_.WriteIfDue(SecondsSince1970(), registration->RegistrationListWritePeriod(),
                              [registration] { registration->WriteRegistrationList(); });
}
