#pragma once
// Versions of many components: up to 128 unsigned 32-bit numbers, compared
// component by component, with missing and trailing zero components counting
// as zero.

#include <array>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>

#include "Sharewell/Base/ConstData.h"

class ManyVersion {
public:
    static constexpr std::size_t kMaximumComponents = 128;

    // The zero version.
    ManyVersion() = default;
    // The components of a range; components beyond it are 0. More than 128
    // components raise DataOverflow unless the extra ones are all 0.
    ManyVersion(const std::uint32_t* begin, const std::uint32_t* end);
    ManyVersion(std::initializer_list<std::uint32_t> components);

    // The version text: decimal numbers separated by "," (blanks and other
    // bytes separate too). A number too large for 32 bits becomes
    // 4294967295; numbers after the 128th are ignored.
    static ManyVersion Parse(ConstData text);
    // The components left after trailing zeros are dropped, in decimal,
    // joined by ","; the zero version gives "".
    std::string ToText() const;

    std::uint32_t operator[](std::size_t index) const { return index < kMaximumComponents ? components_[index] : 0; }
    void Set(std::size_t index, std::uint32_t value);
    // The number of components up to the last non-zero one.
    std::size_t GetSignificantCount() const;
    bool IsZero() const { return GetSignificantCount() == 0; }
    const std::array<std::uint32_t, kMaximumComponents>& GetComponents() const { return components_; }

    // True when every component is at least the other's.
    bool Dominates(const ManyVersion& other) const;
    // The component-wise maximum.
    static ManyVersion Maximum(const ManyVersion& a, const ManyVersion& b);

    // Component order: the first differing component decides.
    friend bool operator==(const ManyVersion&, const ManyVersion&) = default;
    friend std::strong_ordering operator<=>(const ManyVersion& a, const ManyVersion& b) {
        return a.components_ <=> b.components_;
    }

private:
    std::array<std::uint32_t, kMaximumComponents> components_{};
};

// The text of a component range (trailing zeros dropped).
std::string FormatManyVersion(const std::uint32_t* begin, const std::uint32_t* end);
inline std::string FormatManyVersion(const ManyVersion& version) { return version.ToText(); }
inline ManyVersion ParseManyVersion(ConstData text) { return ManyVersion::Parse(text); }

// Comparisons of component ranges with missing components counting as 0.
bool ManyVersionsEqual(const std::uint32_t* aBegin, const std::uint32_t* aEnd, const std::uint32_t* bBegin,
                       const std::uint32_t* bEnd);
bool ManyVersionLessOrEqual(const std::uint32_t* aBegin, const std::uint32_t* aEnd, const std::uint32_t* bBegin,
                            const std::uint32_t* bEnd);
