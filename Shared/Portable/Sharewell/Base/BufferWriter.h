#pragma once
// Writes texts and numbers into a caller's fixed buffer, keeping what was
// written NUL-terminated.

#include <cstddef>
#include <cstdint>

#include "Sharewell/Base/ConstData.h"

class BufferWriter {
public:
    // The buffer must outlive the writer; a capacity of 0 accepts nothing.
    BufferWriter(char* buffer, std::size_t capacity);

    // Appends a text (null is empty). BufferWriterOverflow, with nothing
    // written, when the text does not fit together with its terminator.
    BufferWriter& WriteText(const char* text);
    BufferWriter& WriteText(ConstData text);
    // Appends the decimal digits of an unsigned value, as WriteText.
    BufferWriter& WriteUnsigned(std::uint64_t value);

    const char* GetText() const { return length_ ? buffer_ : ""; }
    std::size_t Length() const { return length_; }
    std::size_t Capacity() const { return capacity_; }

private:
    char* buffer_;
    std::size_t capacity_;
    std::size_t length_ = 0;
};
