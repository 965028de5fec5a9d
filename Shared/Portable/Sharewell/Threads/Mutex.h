#pragma once
// An unnamed mutex, created free. It is recursive: the owning thread may lock
// it again and must unlock it as often.

#include <mutex>

class MutexLock;

class Mutex {
public:
    Mutex() = default;
    Mutex(const Mutex&) = delete;
    Mutex& operator=(const Mutex&) = delete;

    // Waits for the mutex without limit; the token holds it until it goes or
    // until Unlock(token).
    MutexLock Lock();
    void Unlock(MutexLock& token);

    void lock() { mutex_.lock(); }
    bool try_lock() { return mutex_.try_lock(); }
    void unlock() { mutex_.unlock(); }

private:
    std::recursive_mutex mutex_;
};

// Holds a mutex from construction until destruction or Mutex::Unlock.
class MutexLock {
public:
    explicit MutexLock(Mutex& mutex) : mutex_(&mutex) { mutex_->lock(); }
    MutexLock(MutexLock&& other) noexcept : mutex_(other.mutex_) { other.mutex_ = nullptr; }
    MutexLock(const MutexLock&) = delete;
    MutexLock& operator=(const MutexLock&) = delete;
    MutexLock& operator=(MutexLock&&) = delete;
    ~MutexLock() { Release(); }

    bool IsHeld() const { return mutex_ != nullptr; }
    // Releases the mutex now; later calls do nothing.
    void Release() {
        if (mutex_) {
            mutex_->unlock();
            mutex_ = nullptr;
        }
    }

private:
    Mutex* mutex_;
};

inline MutexLock Mutex::Lock() { return MutexLock(*this); }

inline void Mutex::Unlock(MutexLock& token) { token.Release(); }
