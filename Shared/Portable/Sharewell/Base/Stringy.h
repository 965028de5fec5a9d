#pragma once
// Stringy: an owned text kept as a pointer plus a size that counts the NUL
// terminator. The empty text holds no storage (null pointer, size 0), so a
// null and an empty text are the same value.

#include <compare>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "Sharewell/Base/ConstData.h"

class Stringy {
public:
    Stringy() = default;
    // A NUL-terminated text; null gives the empty text.
    Stringy(const char* text);  // NOLINT: texts convert freely
    // n bytes (which may hold NULs); 0 bytes give the empty text.
    Stringy(const char* bytes, std::size_t count);
    Stringy(ConstData data);                                        // NOLINT
    Stringy(const std::string& text) : Stringy(ConstData(text)) {}  // NOLINT

    Stringy(const Stringy& other);
    Stringy(Stringy&& other) noexcept;
    Stringy& operator=(const Stringy& other);
    Stringy& operator=(Stringy&& other) noexcept;
    Stringy& operator=(const char* text);
    ~Stringy() = default;

    static Stringy StringyFromInt64(std::int64_t value);
    static Stringy StringyFromUInt64(std::uint64_t value);

    // The text; "" for the empty text, never null.
    const char* GetText() const { return text_ ? text_.get() : ""; }
    // The stored pointer: null for the empty text.
    const char* GetPointer() const { return text_.get(); }
    // Bytes held including the terminator; 0 for the empty text.
    std::size_t GetSize() const { return size_; }
    std::size_t Length() const { return size_ == 0 ? 0 : size_ - 1; }
    bool IsEmpty() const { return Length() == 0; }

    ConstData GetData() const { return ConstData(GetText(), Length()); }
    std::string_view view() const { return std::string_view(GetText(), Length()); }
    std::string ToString() const { return std::string(view()); }
    operator ConstData() const { return GetData(); }      // NOLINT
    operator std::string_view() const { return view(); }  // NOLINT

    Stringy& Append(const char* text);
    Stringy& Append(ConstData data);
    Stringy& Append(const Stringy& other) { return Append(other.GetData()); }
    Stringy& operator+=(const char* text) { return Append(text); }
    Stringy& operator+=(const Stringy& other) { return Append(other); }

    // Three-way byte comparison; 0 when equal (null and empty are equal).
    int Compare(const Stringy& other) const;
    int CompareIgnoringCase(ConstData other) const;
    bool EqualsIgnoringCase(ConstData other) const;

    // The character at a position below Length(); StringPLOutOfBoundsException otherwise.
    char At(std::size_t position) const;
    // True when the NUL-terminated text occurs in this text (always for "").
    bool Contains(const char* text) const;

    // Replaces every occurrence of one character by another, in place.
    Stringy& ReplaceCharacter(char from, char to);
    // The first count characters (all when count exceeds the length).
    Stringy Left(std::size_t count) const;
    // The characters from a position on (empty when it lies at or past the end).
    Stringy Mid(std::size_t position) const;

    friend bool operator==(const Stringy& a, const Stringy& b) { return a.Compare(b) == 0; }
    friend std::strong_ordering operator<=>(const Stringy& a, const Stringy& b) { return a.Compare(b) <=> 0; }
    friend Stringy operator+(const Stringy& a, const Stringy& b) {
        Stringy joined(a);
        joined.Append(b);
        return joined;
    }

private:
    void AssignBytes(const char* bytes, std::size_t count);

    std::unique_ptr<char[]> text_;
    std::size_t size_ = 0;
};

// True when the Stringy holds exactly the NUL-terminated text (null is empty).
bool StringyEqualsText(const Stringy& text, const char* other);
