#pragma once
// Cuts one fuzz input into the parts a target needs: a few bytes for
// choices, then the rest as the text to parse. Taking past the end gives
// zeros and empty texts, never a read outside the input.

#include <cstddef>
#include <cstdint>
#include <string_view>

class FuzzInput {
public:
    FuzzInput(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

    std::uint8_t TakeByte() { return at_ < size_ ? data_[at_++] : 0; }
    // A number below `limit` (limit > 0), from one byte.
    std::size_t TakeBelow(std::size_t limit) { return TakeByte() % limit; }
    bool TakeBool() { return (TakeByte() & 1) != 0; }
    // Up to `count` bytes of the input as text.
    std::string_view TakeText(std::size_t count) {
        const std::size_t n = count < Remaining() ? count : Remaining();
        const std::string_view text(reinterpret_cast<const char*>(data_ + at_), n);
        at_ += n;
        return text;
    }
    // The text up to the next NUL byte (which is dropped), or to the end.
    std::string_view TakeField() {
        const std::string_view rest = Rest();
        const std::size_t end = rest.find('\0');
        return TakeText(end == std::string_view::npos ? rest.size() : end + 1).substr(0, end);
    }
    std::string_view TakeRest() { return TakeText(Remaining()); }
    std::string_view Rest() const { return {reinterpret_cast<const char*>(data_ + at_), Remaining()}; }
    std::size_t Remaining() const { return size_ - at_; }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t at_ = 0;
};
