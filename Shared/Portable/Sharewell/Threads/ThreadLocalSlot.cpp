/*
 * Wraps one pthread key per object, under which each thread keeps its own pointer.
 */
#include "Sharewell/Threads/ThreadLocalSlot.h"

ThreadLocalSlot::ThreadLocalSlot() : key_() {
    // No cleanup function is registered, so what a stored pointer refers to is not freed when its
    // thread ends.
    if (pthread_key_create(&key_, nullptr) != 0) throw ThreadLocalSlotUnavailable();
}

ThreadLocalSlot::~ThreadLocalSlot() { pthread_key_delete(key_); }

void* ThreadLocalSlot::Get() const { return pthread_getspecific(key_); }

void ThreadLocalSlot::Set(void* value) { pthread_setspecific(key_, value); }
