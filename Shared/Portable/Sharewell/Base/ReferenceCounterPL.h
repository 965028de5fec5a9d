#pragma once
// A reference count shared by copies of a holder. A class that owns a
// resource derives from it and frees the resource in its destructor when
// ReleaseReference says it was the last holder:
//
//   ~TemporaryFile() { if (ReleaseReference()) DeleteTheFile(); }
//
// Releasing and asking are one atomic step, so two last copies that go at the
// same time on two threads free the resource exactly once.

#include <atomic>

class ReferenceCounterPL {
public:
    // A first holder: a new count of 1.
    ReferenceCounterPL();
    // Another holder of the same count.
    ReferenceCounterPL(const ReferenceCounterPL& other) noexcept;
    // Takes the other's hold; the other is left without a count.
    ReferenceCounterPL(ReferenceCounterPL&& other) noexcept;
    // Releases this holder's count (without reporting) and shares the other's.
    // Classes that own a resource define their own assignment instead.
    ReferenceCounterPL& operator=(const ReferenceCounterPL& other) noexcept;
    ReferenceCounterPL& operator=(ReferenceCounterPL&& other) noexcept;
    ~ReferenceCounterPL();

    // Drops this holder's count; true when it was the last holder. Afterwards
    // the holder has no count; a second call answers false.
    bool ReleaseReference() noexcept;

    // True when this holder has no count or the count is 1.
    bool IsLastReference() const noexcept;

    // The number of holders sharing the count (0 when this one has none).
    long GetReferenceCount() const noexcept;

    void Swap(ReferenceCounterPL& other) noexcept;

private:
    std::atomic<long>* count_;
};
