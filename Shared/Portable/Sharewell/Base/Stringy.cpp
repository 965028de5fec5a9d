#include "Sharewell/Base/Stringy.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "Sharewell/Base/Exceptions.h"
#include "Sharewell/Base/Numerals.h"
#include "Sharewell/Base/TextCompare.h"

Stringy::Stringy(const char* text) { AssignBytes(text, TextLength(text)); }

Stringy::Stringy(const char* bytes, std::size_t count) { AssignBytes(bytes, count); }

Stringy::Stringy(ConstData data) { AssignBytes(data.begin, data.size()); }

Stringy::Stringy(const Stringy& other) { AssignBytes(other.GetText(), other.Length()); }

Stringy::Stringy(Stringy&& other) noexcept : text_(std::move(other.text_)), size_(std::exchange(other.size_, 0)) {}

Stringy& Stringy::operator=(const Stringy& other) {
    if (this != &other) AssignBytes(other.GetText(), other.Length());
    return *this;
}

Stringy& Stringy::operator=(Stringy&& other) noexcept {
    if (this != &other) {
        text_ = std::move(other.text_);
        size_ = std::exchange(other.size_, 0);
    }
    return *this;
}

Stringy& Stringy::operator=(const char* text) {
    // The source may point into this text, so build the copy first.
    Stringy copy(text);
    return *this = std::move(copy);
}

Stringy Stringy::StringyFromInt64(std::int64_t value) {
    return Stringy(NumeralFormatter::NumeralFormatterInt64(value).GetText());
}

Stringy Stringy::StringyFromUInt64(std::uint64_t value) { return Stringy(NumeralFormatter(value).GetText()); }

void Stringy::AssignBytes(const char* bytes, std::size_t count) {
    if (count == 0) {
        text_.reset();
        size_ = 0;
        return;
    }
    auto fresh = std::make_unique<char[]>(count + 1);
    std::memcpy(fresh.get(), bytes, count);
    fresh[count] = '\0';
    text_ = std::move(fresh);
    size_ = count + 1;
}

Stringy& Stringy::Append(const char* text) { return Append(ConstData(text)); }

Stringy& Stringy::Append(ConstData data) {
    if (data.empty()) return *this;
    const std::size_t length = Length();
    auto joined = std::make_unique<char[]>(length + data.size() + 1);
    if (length) std::memcpy(joined.get(), text_.get(), length);
    std::memcpy(joined.get() + length, data.begin, data.size());
    joined[length + data.size()] = '\0';
    text_ = std::move(joined);
    size_ = length + data.size() + 1;
    return *this;
}

int Stringy::Compare(const Stringy& other) const {
    const std::size_t common = std::min(Length(), other.Length());
    const int order = common ? std::memcmp(GetText(), other.GetText(), common) : 0;
    if (order != 0) return order < 0 ? -1 : 1;
    if (Length() == other.Length()) return 0;
    return Length() < other.Length() ? -1 : 1;
}

int Stringy::CompareIgnoringCase(ConstData other) const { return ::CompareIgnoringCase(GetData(), other); }

bool Stringy::EqualsIgnoringCase(ConstData other) const { return ::EqualsIgnoringCase(GetData(), other); }

char Stringy::At(std::size_t position) const {
    if (position >= Length()) throw StringPLOutOfBoundsException();
    return text_[position];
}

bool Stringy::Contains(const char* text) const { return view().find(text ? text : "") != std::string_view::npos; }

Stringy& Stringy::ReplaceCharacter(char from, char to) {
    std::replace(text_.get(), text_.get() + Length(), from, to);
    return *this;
}

Stringy Stringy::Left(std::size_t count) const { return Stringy(GetText(), std::min(count, Length())); }

Stringy Stringy::Mid(std::size_t position) const {
    if (position >= Length()) return Stringy();
    return Stringy(GetText() + position, Length() - position);
}

bool StringyEqualsText(const Stringy& text, const char* other) {
    return CompareTextWithRange(other, text.GetData()) == 0;
}
