#include "Sharewell/Base/CaughtException.h"

#include <mutex>
#include <vector>

namespace {

std::unique_ptr<CaughtException> CatchStdException() {
    try {
        throw;
    } catch (const std::exception& exception) {
        return std::make_unique<CaughtExceptionOfType<CopiedStdException>>(CopiedStdException(exception));
    } catch (...) {
        return nullptr;
    }
}

class CatcherRegistry {
public:
    // The built-in catchers come first, so every later registration is tried
    // before them whatever the order of static initialisation.
    // UserCancelled is the cancellation signal: it must come back as itself
    // (and stay non-dumpable) when a worker's cancel reaches its caller.
    CatcherRegistry()
        : catchers_{&CatchStdException, &CatchExceptionOfType<ExceptionPL>, &CatchExceptionOfType<UserCancelled>} {}

    void Add(ExceptionCatcher catcher) {
        std::lock_guard guard(lock_);
        catchers_.push_back(catcher);
    }

    std::vector<ExceptionCatcher> Snapshot() const {
        std::lock_guard guard(lock_);
        return catchers_;
    }

private:
    mutable std::mutex lock_;
    std::vector<ExceptionCatcher> catchers_;
};

CatcherRegistry& Registry() {
    static auto* registry = new CatcherRegistry;  // lives to exit: threads may capture late
    return *registry;
}

}  // namespace

CaughtException::~CaughtException() = default;

CopiedStdException::CopiedStdException(const std::exception& original) : ExceptionPL(original.what()) {}

void RegisterExceptionCatcher(ExceptionCatcher catcher) { Registry().Add(catcher); }

std::unique_ptr<CaughtException> CaptureCurrentException() {
    if (!std::current_exception()) return nullptr;
    // Catchers run without the registry's lock, so one may register another.
    std::vector<ExceptionCatcher> catchers = Registry().Snapshot();
    for (auto catcher = catchers.rbegin(); catcher != catchers.rend(); ++catcher) {
        if (auto caught = (*catcher)()) return caught;
    }
    return std::make_unique<CaughtExceptionOfType<ExceptionCannotBeCopied>>(ExceptionCannotBeCopied());
}

void RethrowCaughtException(std::unique_ptr<CaughtException> caught) {
    if (caught) caught->Rethrow();
}
