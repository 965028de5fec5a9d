/*
 * Starts pthreads for both kinds of thread through one helper that takes over a heap-allocated
 * function. Each kind first wraps the body in a catch-all, because an exception leaving a thread's
 * start function would end the process. The detached wrapper drops the exception, while the
 * joinable one stores it in a record that Join reads after the thread has ended.
 */
#include "Sharewell/Threads/ThreadStarter.h"

#include <pthread.h>

#include <utility>

#include "Sharewell/Base/CaughtException.h"
#include "Sharewell/Base/Exceptions.h"

namespace {

// Starts a pthread with the program's stack size that runs and then deletes
// *body. On failure the body is deleted here and ThreadPoolError raised.
pthread_t StartThread(std::unique_ptr<std::function<void()>> body, bool detached) {
    pthread_attr_t attributes;
    if (pthread_attr_init(&attributes) != 0) throw ThreadPoolError();
    pthread_attr_setstacksize(&attributes, kThreadStackBytes);
    if (detached) pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);

    auto run = [](void* raw) -> void* {
        std::unique_ptr<std::function<void()>> owned(static_cast<std::function<void()>*>(raw));
        (*owned)();
        return nullptr;
    };
    pthread_t thread{};
    // Only the raw pointer is passed, so the body is still owned here and is deleted by the throw
    // if creation fails.
    int result = pthread_create(&thread, &attributes, run, body.get());
    pthread_attr_destroy(&attributes);
    if (result != 0) throw ThreadPoolError();
    // The thread may already have run and deleted the body; release only forgets the pointer and
    // does not touch the object.
    body.release();  // the thread owns it now
    return thread;
}

}  // namespace

void StartDetachedThread(void (*function)(void*), void* argument) {
    StartDetachedThread([function, argument] { function(argument); });
}

void StartDetachedThread(std::function<void()> body) {
    auto guarded = std::make_unique<std::function<void()>>([inner = std::move(body)] {
        try {
            inner();
        } catch (...) {
            // A detached thread has nobody to report to; its failure ends only itself.
        }
    });
    StartThread(std::move(guarded), true);
}

Callable::~Callable() = default;

struct JoinableThread::Record {
    pthread_t thread{};
    std::unique_ptr<CaughtException> escaped;
};

JoinableThread::JoinableThread(Callable& callable) {
    Start([&callable] { callable.Call(); });
}

JoinableThread::JoinableThread(std::function<void()> body) { Start(std::move(body)); }

void JoinableThread::Start(std::function<void()> body) {
    record_ = std::make_unique<Record>();
    // The thread gets the address of the heap record, which must stay valid until the thread is
    // joined.
    Record* record = record_.get();
    auto guarded = std::make_unique<std::function<void()>>([record, inner = std::move(body)] {
        try {
            inner();
        } catch (...) {
            record->escaped = CaptureCurrentException();
        }
    });
    // The handle may be stored while the thread already runs; that is no conflict, as the thread
    // writes only the exception member. If the start throws, the constructor fails and no
    // destructor tries to join.
    record_->thread = StartThread(std::move(guarded), false);
}

JoinableThread::~JoinableThread() {
    if (!joined_) {
        pthread_join(record_->thread, nullptr);
    }
}

void JoinableThread::Join() {
    if (joined_) return;
    pthread_join(record_->thread, nullptr);
    // Set before the rethrow, so that neither a second Join nor the destructor joins the same
    // thread again.
    joined_ = true;
    RethrowCaughtException(std::move(record_->escaped));
}
