#pragma once
// A set of byte values kept as 256 bits; membership is one bit test.

#include <array>
#include <cstdint>
#include <string_view>

class CharacterSet {
public:
    constexpr CharacterSet() = default;
    // The set of the bytes of a text.
    constexpr explicit CharacterSet(std::string_view members) { Add(members); }

    constexpr bool Contains(unsigned char byte) const { return (bits_[byte >> 5] >> (byte & 31u)) & 1u; }
    constexpr bool Contains(char byte) const { return Contains(static_cast<unsigned char>(byte)); }

    constexpr CharacterSet& Add(unsigned char byte) {
        bits_[byte >> 5] |= 1u << (byte & 31u);
        return *this;
    }
    constexpr CharacterSet& Add(char byte) { return Add(static_cast<unsigned char>(byte)); }
    constexpr CharacterSet& Add(std::string_view members) {
        for (char byte : members) Add(byte);
        return *this;
    }
    // Adds every byte from first to last, both included.
    constexpr CharacterSet& AddRange(unsigned char first, unsigned char last) {
        for (unsigned byte = first; byte <= last; ++byte) Add(static_cast<unsigned char>(byte));
        return *this;
    }
    constexpr CharacterSet& Remove(unsigned char byte) {
        bits_[byte >> 5] &= ~(1u << (byte & 31u));
        return *this;
    }
    constexpr CharacterSet& Remove(char byte) { return Remove(static_cast<unsigned char>(byte)); }

    // The bytes not in this set.
    constexpr CharacterSet Complement() const {
        CharacterSet other;
        for (std::size_t i = 0; i < bits_.size(); ++i) other.bits_[i] = ~bits_[i];
        return other;
    }

    constexpr bool operator==(const CharacterSet&) const = default;

private:
    std::array<std::uint32_t, 8> bits_{};
};

// Process-wide sets, each built once on first use.
// 0-9, A-Z and a-z.
const CharacterSet& AlphanumericCharacterSet();
// Exactly TAB (9), LF (10), CR (13) and SPACE (32).
const CharacterSet& WhitespaceCharacterSet();
// ASCII letters, digits and "_".
const CharacterSet& IdentifierCharacterSet();
