#pragma once
// Byte ranges passed by value: the currency of the data pipeline.

#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>

// A read-only byte range [begin, end).
struct ConstData {
    const char* begin = nullptr;
    const char* end = nullptr;

    constexpr ConstData() = default;
    constexpr ConstData(const char* first, const char* last) : begin(first), end(last) {}
    constexpr ConstData(const char* first, std::size_t size) : begin(first), end(first + size) {}
    ConstData(const unsigned char* first, std::size_t size)
        : begin(reinterpret_cast<const char*>(first)), end(begin + size) {}
    // A NUL-terminated text without its terminator; null gives the empty range.
    ConstData(const char* text) : begin(text), end(text ? text + std::strlen(text) : text) {}           // NOLINT
    ConstData(const std::string& text) : begin(text.data()), end(text.data() + text.size()) {}          // NOLINT
    constexpr ConstData(std::string_view text) : begin(text.data()), end(text.data() + text.size()) {}  // NOLINT

    constexpr std::size_t size() const { return static_cast<std::size_t>(end - begin); }
    constexpr bool empty() const { return begin == end; }
    constexpr std::string_view view() const { return {begin, size()}; }
    std::string ToString() const { return std::string(begin, size()); }
    const unsigned char* bytes() const { return reinterpret_cast<const unsigned char*>(begin); }
};

// A writable byte range [begin, end); writers advance begin as they fill it.
struct MutableData {
    char* begin = nullptr;
    char* end = nullptr;

    constexpr MutableData() = default;
    constexpr MutableData(char* first, char* last) : begin(first), end(last) {}
    constexpr MutableData(char* first, std::size_t size) : begin(first), end(first + size) {}
    MutableData(unsigned char* first, std::size_t size) : begin(reinterpret_cast<char*>(first)), end(begin + size) {}

    constexpr std::size_t size() const { return static_cast<std::size_t>(end - begin); }
    constexpr bool empty() const { return begin == end; }
};
