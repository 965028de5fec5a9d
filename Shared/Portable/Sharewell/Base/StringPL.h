#pragma once
// StringPL: the program's counted, NUL-terminated text.

#include <cstddef>
#include <string>
#include <string_view>

#include "Sharewell/Base/ConstData.h"

class StringPL {
public:
    StringPL() = default;
    StringPL(const char* text) : text_(text ? text : "") {}  // NOLINT: texts convert freely
    StringPL(const char* text, std::size_t length) : text_(text, length) {}
    StringPL(ConstData data) : text_(data.begin, data.size()) {}  // NOLINT
    StringPL(std::string text) : text_(std::move(text)) {}  // NOLINT

    const char* GetText() const { return text_.c_str(); }
    const char* c_str() const { return text_.c_str(); }
    std::size_t Length() const { return text_.size(); }
    bool IsEmpty() const { return text_.empty(); }
    ConstData GetData() const { return ConstData(text_.data(), text_.size()); }
    const std::string& str() const { return text_; }
    std::string_view view() const { return text_; }
    operator std::string_view() const { return text_; }  // NOLINT

    // The character at a position; StringPLOutOfBoundsException beyond the end.
    char At(std::size_t position) const;

    StringPL& AppendText(const char* text);
    StringPL& AppendData(ConstData data);
    StringPL& operator+=(const StringPL& other) { text_ += other.text_; return *this; }
    StringPL& operator+=(const char* text) { return AppendText(text); }

    // printf-style formatting; the MSVC size prefixes "%I64" and "%I32" are accepted.
    static StringPL Format(const char* format, ...);

    // Characters [start, start + count) (count clipped at the end);
    // StringPLOutOfBoundsException when start lies beyond the end.
    StringPL Mid(std::size_t start, std::size_t count = std::string::npos) const;
    StringPL Left(std::size_t count) const;
    // ASCII lower-casing in place.
    StringPL& MakeLower();
    StringPL& MakeUpper();
    // Position of the last occurrence of a character, or -1.
    long ReverseFind(char c) const;
    // Position of the first occurrence of a text at or after start, or -1.
    long Find(const char* text, std::size_t start = 0) const;
    bool Contains(const char* text) const { return Find(text) >= 0; }

    friend bool operator==(const StringPL& a, const StringPL& b) { return a.text_ == b.text_; }
    friend auto operator<=>(const StringPL& a, const StringPL& b) { return a.text_ <=> b.text_; }
    friend bool operator==(const StringPL& a, const char* b) { return a.text_ == (b ? b : ""); }
    friend StringPL operator+(StringPL a, const StringPL& b) { return a += b; }

private:
    std::string text_;
};
