/*
 * Runs a service made of two callbacks on top of CNTService. Run builds a CallbackService on its
 * stack, publishes its address in running_ while ProcessCommandLine works, and returns that call's
 * result. ReportReady and ReportStatusText reach the service through this pointer and do nothing
 * while it is null.
 */
#include "Windows/Service/SystemService.h"

#include "Windows/Service/CNTService.h"

#include <atomic>
#include <utility>

namespace {

class CallbackService : public CNTService {
public:
    CallbackService(const SystemService::Callback& run, const SystemService::Callback& stop,
                    const std::string& serviceName, const std::string& displayName, StatusUpdater* failureLog,
                    bool readyWhenReported)
        : CNTService(serviceName.c_str(), displayName.c_str()),
          run_(run),
          stop_(stop),
          failureLog_(failureLog),
          readyWhenReported_(readyWhenReported) {}

    // Without readyWhenReported_ the service counts as running before its callback begins. With
    // it, nothing is reported here and SERVICE_RUNNING waits for ReportReady.
    void Run() override {
        if (!readyWhenReported_) ReportStatus(SERVICE_RUNNING, kStartWaitHintMilliseconds);
        if (run_) run_();
    }

    bool Stop() override {
        // Stop and Shutdown may both arrive; the callback hears of it once.
        if (stopped_.exchange(true)) return true;
        // The pending state goes out before the callback, which may take a while, so that its wait
        // hint already applies.
        ReportStatus(SERVICE_STOP_PENDING, kStopWaitHintMilliseconds);
        if (stop_) stop_();
        return true;
    }

protected:
    void LogFailure(const std::string& text) override {
        // Without a failure log the text is dropped here.
        if (failureLog_) failureLog_->LogMessage(text);
    }

private:
    // The callbacks are held by reference, so the SystemService that owns them must outlive this
    // object.
    const SystemService::Callback& run_;
    const SystemService::Callback& stop_;
    StatusUpdater* failureLog_;
    const bool readyWhenReported_;
    std::atomic<bool> stopped_{false};
};

// Points SystemService at the service while it runs.
class RunningServiceScope {
public:
    RunningServiceScope(std::atomic<CNTService*>& slot, CNTService& service) : slot_(slot) { slot_ = &service; }
    RunningServiceScope(const RunningServiceScope&) = delete;
    RunningServiceScope& operator=(const RunningServiceScope&) = delete;
    ~RunningServiceScope() { slot_ = nullptr; }

private:
    std::atomic<CNTService*>& slot_;
};

}  // namespace

SystemService::SystemService(std::string serviceName, std::string displayName, Callback run, Callback stop)
    : serviceName_(std::move(serviceName)),
      displayName_(std::move(displayName)),
      run_(std::move(run)),
      stop_(std::move(stop)) {}

int SystemService::Run(int argc, char** argv) {
    CallbackService service(run_, stop_, serviceName_, displayName_, failureLog_, readyWhenReported_);
    service.SetSandboxNeeds(sandboxNeeds_);
    // Declared after the service and so destroyed before it: running_ is null again by the time
    // the service goes away, also when an exception leaves Run.
    const RunningServiceScope scope(running_, service);
    return service.ProcessCommandLine(argc, argv);
}

void SystemService::ReportReady() {
    // One load serves both the test and the call, so a slot cleared in between cannot turn into a
    // null call.
    if (CNTService* service = running_.load()) service->ReportStatus(SERVICE_RUNNING, kStartWaitHintMilliseconds);
}

void SystemService::ReportStatusText(const std::string& text) {
    if (CNTService* service = running_.load()) service->ReportStatusText(text);
}
