#include "WebReports/Data/Sessions/WebReportsThread.h"

#include "Sharewell/Base/Exceptions.h"
#include "Sharewell/Log/LogStream.h"

WebReportsThread::WebReportsThread(WebReportsThreadTexts texts, std::chrono::milliseconds pause,
                                   std::function<void()> pass, std::function<void()> atEnd)
    : texts_(std::move(texts)), pause_(pause), pass_(std::move(pass)), atEnd_(std::move(atEnd)) {}

WebReportsThread::~WebReportsThread() { Stop(); }

void WebReportsThread::Start() {
    if (thread_) return;
    LogStream("debug") << texts_.begin;
    {
        const std::lock_guard<std::mutex> guard(lock_);
        stop_ = false;
    }
    thread_ = std::make_unique<JoinableThread>([this] { Body(); });
}

void WebReportsThread::Stop() {
    if (!thread_) return;
    {
        const std::lock_guard<std::mutex> guard(lock_);
        stop_ = true;
    }
    wake_.notify_all();
    thread_->Join();
    thread_.reset();
    const std::lock_guard<std::mutex> guard(lock_);
    pending_ = nullptr;
}

void WebReportsThread::Body() {
    for (;;) {
        {
            std::unique_lock<std::mutex> guard(lock_);
            if (wake_.wait_for(guard, pause_, [this] { return stop_; })) break;
        }
        RunGuardedPass();
    }
    if (atEnd_) atEnd_();
}

void WebReportsThread::RunGuardedPass() {
    try {
        pass_();
    } catch (const ExceptionPL& error) {
        LogStream("debug") << texts_.exception << error.what();
        Keep(std::current_exception());
    } catch (const std::exception& error) {
        LogStream("debug") << texts_.stlException << error.what();
        Keep(std::current_exception());
    } catch (...) {
        LogStream("debug") << texts_.unknown;
        Keep(std::current_exception());
    }
}

void WebReportsThread::Keep(std::exception_ptr failure) {
    const std::lock_guard<std::mutex> guard(lock_);
    pending_ = std::move(failure);
}

void WebReportsThread::RaisePendingException() {
    std::exception_ptr failure;
    {
        const std::lock_guard<std::mutex> guard(lock_);
        failure.swap(pending_);
    }
    if (failure) std::rethrow_exception(failure);
}
