#pragma once
// An output byte range that begins on the caller's storage (typically a stack
// array) and moves to the heap only when more room is needed, for outputs
// whose length is known only at run time, such as DER encodings.

#include <cstddef>
#include <memory>

#include "Sharewell/Base/ConstData.h"

class GrowableByteBuffer {
public:
    // Writes into the storage, which must outlive the buffer; when the
    // minimum capacity is larger than the storage, starts on a heap block of
    // that size instead.
    explicit GrowableByteBuffer(MutableData storage, std::size_t minimumCapacity = 0);

    GrowableByteBuffer(const GrowableByteBuffer&) = delete;
    GrowableByteBuffer& operator=(const GrowableByteBuffer&) = delete;

    // Makes at least count bytes available after the write position. When
    // fewer are left, moves to a heap block holding the bytes written so far
    // and count more, and frees the heap block held before (if any).
    void Reserve(std::size_t count);

    // The room after the write position; write into it, then Advance.
    MutableData GetRemaining() const { return {write_, end_}; }
    unsigned char* GetWritePosition() const { return reinterpret_cast<unsigned char*>(write_); }
    // Moves the write position past bytes written into the room;
    // DataOverflow, with nothing moved, beyond the end.
    void Advance(std::size_t count);
    // Reserves room for the bytes, copies them and advances.
    void Write(ConstData bytes);

    // The bytes written so far.
    ConstData GetWritten() const { return {begin_, write_}; }
    std::size_t GetWrittenSize() const { return static_cast<std::size_t>(write_ - begin_); }
    std::size_t GetCapacity() const { return static_cast<std::size_t>(end_ - begin_); }
    bool IsOnHeap() const { return heap_ != nullptr; }

private:
    // When fewer than count bytes are left, moves to the heap with room for
    // count more, appending the bytes there, and answers true.
    bool Grow(std::size_t count, ConstData bytes);
    // Moves to a heap block of the capacity holding the bytes written so far
    // followed by the bytes (which count as written).
    void MoveToHeap(std::size_t capacity, ConstData bytes);

    std::unique_ptr<char[]> heap_;
    char* begin_;
    char* end_;
    char* write_;
};
