/*
 * Counts running password checks under one mutex: a Slot takes a place when built, or throws
 * PasswordChecksBusy, and gives it back when destroyed, waking one waiter.
 */
#include "WebReports/Login/PasswordCheckPool.h"

#include "Sharewell/Format/LocalizedTexts.h"

PasswordCheckPool& PasswordCheckPool::Instance() {
    static PasswordCheckPool pool;
    return pool;
}

PasswordCheckPool::Slot::Slot(PasswordCheckPool& pool) : pool_(pool) {
    std::unique_lock lock(pool_.mutex_);
    if (pool_.busy_ >= pool_.limits_.slots) {
        // By default, with 2 busy and 16 waiting, the next request is refused at once.
        if (pool_.waiting_ >= pool_.limits_.waiting)
            throw PasswordChecksBusy(LocalizeText("The server is busy checking passwords; try again later."));
        ++pool_.waiting_;
        const bool freed =
            pool_.freed_.wait_for(lock, pool_.limits_.wait, [this] { return pool_.busy_ < pool_.limits_.slots; });
        --pool_.waiting_;
        // A throw here leaves busy_ untouched, as the destructor does not run for an unfinished
        // Slot.
        if (!freed) throw PasswordChecksBusy(LocalizeText("The server is busy checking passwords; try again later."));
    }
    ++pool_.busy_;
}

PasswordCheckPool::Slot::~Slot() {
    {
        std::lock_guard lock(pool_.mutex_);
        --pool_.busy_;
    }
    pool_.freed_.notify_one();
}

unsigned PasswordCheckPool::GetBusySlots() {
    std::lock_guard lock(mutex_);
    return busy_;
}

unsigned PasswordCheckPool::GetWaiting() {
    std::lock_guard lock(mutex_);
    return waiting_;
}
