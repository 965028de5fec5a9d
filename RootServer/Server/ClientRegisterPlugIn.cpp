#include "RootServer/Server/ClientRegisterPlugIn.h"

#include <chrono>
#include <thread>

#include "RootServer/PlugIn/PlugInLogFunctor.h"
#include "RootServer/PlugIn/RegisterGetStop.h"
#include "RootServer/PlugIn/RootServerPlugInPaths.h"
#include "RootServer/StopFlag/ServiceStopFlag.h"
#include "Sharewell/HTTP/Server/HTTPPlugInInterface.h"
#include "Sharewell/Threads/ThreadStarter.h"

namespace {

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
    for (int i = 0; i < 10 && workerStarted_ && !workerEnded_; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1000));
}

void ClientRegisterPlugIn::Start() {
    if (!subsystems_.clientRegistration) {
        workerEnded_ = true;  // no client registration in this server: no worker
        return;
    }
    try {
        workerStarted_ = true;
        StartDetachedThread([this] { RunWorker(); });
    } catch (...) {
        workerEnded_ = true;
        throw;
    }
}

void ClientRegisterPlugIn::Stop() { stop_ = true; }

bool ClientRegisterPlugIn::IsStopped() { return workerEnded_; }

void ClientRegisterPlugIn::RunWorker() {
    const auto stopRequested = [this] { return stop_ || IsServiceStopping(); };
    while (!stopRequested()) {
        try {
            subsystems_.clientRegistration->RunNotificationPass();
        } catch (...) {
            for (int i = 0; i < 10 && !stopRequested(); ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(1000));
        }
    }
    workerEnded_ = true;
}

void ClientRegisterPlugIn::Serve(HTTPPlugInInterface& request, ClientWriter& writer, PlugInLogFunctor* log) {
    ClientRegistrationSubsystem* registration = subsystems_.clientRegistration.get();
    if (!registration) ThrowHandlerUnavailable("Client registration", log);
    RegisterGetStop stop(request);
    registration->ServeRegistration(ClientRegisterCall{writer, request.GetURL(), request.GetMethod(),
                                                       request.GetClientAddress(), request.GetHeader("User-Agent"),
                                                       request.GetContentLength(), *log, stop});
    listWriteGate_.WriteIfDue(SecondsSince1970(), registration->RegistrationListWritePeriod(),
                              [registration] { registration->WriteRegistrationList(); });
}
