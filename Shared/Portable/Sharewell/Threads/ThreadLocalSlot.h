#pragma once
// A slot that holds one pointer per thread, empty on every thread until that
// thread stores a value. Each slot object is its own key.

#include <pthread.h>

#include "Sharewell/Base/Exceptions.h"

VNT_DECLARE_EXCEPTION(ThreadLocalSlotUnavailable, DebuggableException);

class ThreadLocalSlot {
public:
    // ThreadLocalSlotUnavailable when the system has no key left.
    ThreadLocalSlot();
    ThreadLocalSlot(const ThreadLocalSlot&) = delete;
    ThreadLocalSlot& operator=(const ThreadLocalSlot&) = delete;
    ~ThreadLocalSlot();

    void* Get() const;
    void Set(void* value);

private:
    pthread_key_t key_;
};
