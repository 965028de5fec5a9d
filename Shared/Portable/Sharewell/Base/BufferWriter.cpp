#include "Sharewell/Base/BufferWriter.h"

#include <cstring>

#include "Sharewell/Base/Exceptions.h"
#include "Sharewell/Base/Numerals.h"

BufferWriter::BufferWriter(char* buffer, std::size_t capacity) : buffer_(buffer), capacity_(capacity) {
    if (capacity_ > 0) buffer_[0] = '\0';
}

BufferWriter& BufferWriter::WriteText(const char* text) { return WriteText(ConstData(text)); }

BufferWriter& BufferWriter::WriteText(ConstData text) {
    // Room for the text and the terminator behind it.
    if (capacity_ == 0 || text.size() > capacity_ - 1 - length_) throw BufferWriterOverflow();
    if (!text.empty()) std::memmove(buffer_ + length_, text.begin, text.size());
    length_ += text.size();
    buffer_[length_] = '\0';
    return *this;
}

BufferWriter& BufferWriter::WriteUnsigned(std::uint64_t value) { return WriteText(NumeralFormatter(value).GetData()); }
