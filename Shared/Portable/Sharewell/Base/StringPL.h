#pragma once
// StringPL: the program's counted, NUL-terminated text.

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "Sharewell/Base/ConstData.h"

class StringPL {
public:
    StringPL() = default;
    StringPL(const char* text) : text_(text ? text : "") {}  // NOLINT: texts convert freely
    StringPL(const char* text, std::size_t length) : text_(text, length) {}
    StringPL(ConstData data) : text_(data.begin, data.size()) {}  // NOLINT
    StringPL(std::string text) : text_(std::move(text)) {}        // NOLINT

    const char* GetText() const { return text_.c_str(); }
    const char* c_str() const { return text_.c_str(); }
    std::size_t Length() const { return text_.size(); }
    bool IsEmpty() const { return text_.empty(); }
    ConstData GetData() const { return ConstData(text_.data(), text_.size()); }
    const std::string& str() const { return text_; }
    std::string_view view() const { return text_; }
    operator std::string_view() const { return text_; }  // NOLINT
    operator ConstData() const { return GetData(); }     // NOLINT

    // The character at a position; StringPLOutOfBoundsException beyond the end.
    char At(std::size_t position) const;

    StringPL& AppendText(const char* text);
    StringPL& AppendData(ConstData data);
    StringPL& AppendCharacter(char c);
    StringPL& operator+=(const StringPL& other) {
        text_ += other.text_;
        return *this;
    }
    StringPL& operator+=(const char* text) { return AppendText(text); }
    StringPL& operator+=(char c) { return AppendCharacter(c); }

    // printf-style formatting; the MSVC size prefixes "%I64" and "%I32" are accepted.
    static StringPL Format(const char* format, ...);

    // Characters [start, start + count) (count clipped at the end);
    // StringPLOutOfBoundsException when start lies beyond the end.
    StringPL Mid(std::size_t start, std::size_t count = std::string::npos) const;
    // The first count characters (all of them when count exceeds the length).
    StringPL Left(std::size_t count) const;

    // ASCII case change in place; other bytes stay.
    StringPL& MakeLower();
    StringPL& MakeUpper();

    // Index of the last occurrence of c at or before position Length() - 1 - offset,
    // or -1. A negative offset puts that start past the end and raises
    // StringPLOutOfBoundsException.
    long ReverseFind(char c, long offset = 0) const;

    // Index of the first occurrence at or after start, or -1 (also for a start
    // beyond the end). A negative start raises StringPLOutOfBoundsException.
    long Find(const char* text, long start = 0) const;
    long Find(char c, long start = 0) const;
    bool Contains(const char* text) const { return Find(text) >= 0; }
    bool Contains(char c) const { return Find(c) >= 0; }

    // Three-way comparison with a NUL-terminated text ignoring ASCII case.
    int CompareIgnoringCaseText(const char* text) const;

    // Replaces every occurrence of a non-empty text, left to right without
    // overlaps; an empty find text changes nothing.
    StringPL& ReplaceAll(const char* find, const char* replacement);

    friend bool operator==(const StringPL& a, const StringPL& b) { return a.text_ == b.text_; }
    friend auto operator<=>(const StringPL& a, const StringPL& b) { return a.text_ <=> b.text_; }
    friend bool operator==(const StringPL& a, const char* b) { return a.text_ == (b ? b : ""); }
    friend StringPL operator+(StringPL a, const StringPL& b) { return a += b; }

private:
    std::string text_;
};

template <>
struct std::hash<StringPL> {
    std::size_t operator()(const StringPL& text) const noexcept { return std::hash<std::string_view>()(text.view()); }
};
