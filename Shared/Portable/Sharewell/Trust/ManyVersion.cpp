/*
 * Stores a version as a fixed array of 128 numbers in which unused places are 0, so "6" and
 * "6,0,0" are the same value. Parse and the constructors fill the array, and ToText goes through
 * FormatManyVersion, which drops the trailing zeros again. The free comparison functions apply the
 * same rule to raw ranges of unequal length without building an array.
 */
#include "Sharewell/Trust/ManyVersion.h"

#include <algorithm>

#include "Sharewell/Base/Exceptions.h"

namespace {

constexpr std::uint32_t kLargest = 0xFFFFFFFFu;

// Reads a place past the end as 0, which lets ranges of different lengths be compared without
// padding.
std::uint32_t ComponentAt(const std::uint32_t* begin, const std::uint32_t* end, std::size_t index) {
    return index < static_cast<std::size_t>(end - begin) ? begin[index] : 0;
}

}  // namespace

ManyVersion::ManyVersion(const std::uint32_t* begin, const std::uint32_t* end) {
    const std::size_t count = static_cast<std::size_t>(end - begin);
    for (std::size_t i = 0; i < count; ++i) {
        if (i < kMaximumComponents) {
            components_[i] = begin[i];
        } else if (begin[i] != 0) {
            // Dropping a non-zero component would make two different versions equal, so it is
            // refused; extra zeros carry nothing and pass.
            throw DataOverflow();
        }
    }
}

ManyVersion::ManyVersion(std::initializer_list<std::uint32_t> components)
    : ManyVersion(components.begin(), components.end()) {}

ManyVersion ManyVersion::Parse(ConstData text) {
    ManyVersion version;
    std::size_t count = 0;
    bool inNumber = false;
    std::uint64_t value = 0;
    // Stores the number just read, if there was one. A run of separators therefore adds no
    // component: "1,,2" gives 1,2 and not 1,0,2. Past the 128th number the value is discarded.
    const auto finish = [&] {
        if (inNumber && count < kMaximumComponents) version.components_[count++] = static_cast<std::uint32_t>(value);
        inNumber = false;
        value = 0;
    };
    for (const char c : text.view()) {
        if (c >= '0' && c <= '9') {
            inNumber = true;
            // Capping at every digit, not once at the end, keeps the 64-bit product from
            // overflowing however long the number is. For "4294967296" the last step gives
            // 429496729 * 10 + 6, which is cut to 4294967295.
            value = std::min<std::uint64_t>(value * 10 + static_cast<std::uint64_t>(c - '0'), kLargest);
        } else {
            finish();
        }
    }
    // The last number usually has no separator after it, so it is stored here.
    finish();
    return version;
}

std::string ManyVersion::ToText() const {
    return FormatManyVersion(components_.data(), components_.data() + components_.size());
}

void ManyVersion::Set(std::size_t index, std::uint32_t value) {
    if (index >= kMaximumComponents) throw DataOverflow();
    components_[index] = value;
}

std::size_t ManyVersion::GetSignificantCount() const {
    std::size_t count = kMaximumComponents;
    while (count > 0 && components_[count - 1] == 0) --count;
    return count;
}

// Only a partial order: of 2,1 and 1,5 neither dominates the other, although 2,1 is greater by
// component order. Do not use it for sorting.
bool ManyVersion::Dominates(const ManyVersion& other) const {
    for (std::size_t i = 0; i < kMaximumComponents; ++i) {
        if (components_[i] < other.components_[i]) return false;
    }
    return true;
}

ManyVersion ManyVersion::Maximum(const ManyVersion& a, const ManyVersion& b) {
    ManyVersion result;
    for (std::size_t i = 0; i < kMaximumComponents; ++i) {
        result.components_[i] = std::max(a.components_[i], b.components_[i]);
    }
    return result;
}

// Only zeros at the end go; inner ones hold their place, so 0,5,0 gives "0,5".
std::string FormatManyVersion(const std::uint32_t* begin, const std::uint32_t* end) {
    while (end != begin && end[-1] == 0) --end;
    std::string text;
    for (const std::uint32_t* cursor = begin; cursor != end; ++cursor) {
        if (cursor != begin) text += ',';
        text += std::to_string(*cursor);
    }
    return text;
}

bool ManyVersionsEqual(const std::uint32_t* aBegin, const std::uint32_t* aEnd, const std::uint32_t* bBegin,
                       const std::uint32_t* bEnd) {
    const std::size_t count = std::max(aEnd - aBegin, bEnd - bBegin);
    for (std::size_t i = 0; i < count; ++i) {
        if (ComponentAt(aBegin, aEnd, i) != ComponentAt(bBegin, bEnd, i)) return false;
    }
    return true;
}

bool ManyVersionLessOrEqual(const std::uint32_t* aBegin, const std::uint32_t* aEnd, const std::uint32_t* bBegin,
                            const std::uint32_t* bEnd) {
    const std::size_t count = std::max(aEnd - aBegin, bEnd - bBegin);
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint32_t a = ComponentAt(aBegin, aEnd, i);
        const std::uint32_t b = ComponentAt(bBegin, bEnd, i);
        // The first difference decides and later components are not looked at: 2 against 1,9,9
        // stops at 2 and 1 and answers false.
        if (a != b) return a < b;
    }
    return true;
}
