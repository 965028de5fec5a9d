#pragma once
// The few slots in which password hashes are made and checked. An Argon2id
// hash takes 64 MiB of memory and a good fraction of a second, so the server
// makes at most a few at once: a request waits a short while for a slot, and
// is refused (PasswordChecksBusy, answered with 503) when none frees up in
// time or when too many wait already.

#include <chrono>
#include <condition_variable>
#include <mutex>

#include "Sharewell/Base/Exceptions.h"

class PasswordChecksBusy : public ExceptionPL {
public:
    using ExceptionPL::ExceptionPL;
};

class PasswordCheckPool {
public:
    struct Limits {
        unsigned slots = 2;
        unsigned waiting = 16;
        std::chrono::milliseconds wait{5000};
    };
    PasswordCheckPool() : PasswordCheckPool(Limits{}) {}
    explicit PasswordCheckPool(const Limits& limits) : limits_(limits) {}
    // The server's pool.
    static PasswordCheckPool& Instance();

    // One slot, held for the object's life; PasswordChecksBusy when none is
    // free in time.
    class Slot {
    public:
        explicit Slot(PasswordCheckPool& pool);
        ~Slot();
        Slot(const Slot&) = delete;
        Slot& operator=(const Slot&) = delete;

    private:
        PasswordCheckPool& pool_;
    };

    // Runs the work in a slot.
    template <typename Work>
    auto Run(Work&& work) {
        Slot slot(*this);
        return work();
    }

    unsigned GetBusySlots();
    unsigned GetWaiting();

private:
    const Limits limits_;
    std::mutex mutex_;
    std::condition_variable freed_;
    unsigned busy_ = 0;
    unsigned waiting_ = 0;
};
