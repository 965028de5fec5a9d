#include "Sharewell/Base/StringPL.h"

#include <cstdarg>
#include <cstring>

#include "Sharewell/Base/Exceptions.h"
#include "Sharewell/Base/TextCompare.h"
#include "Sharewell/Base/TextFormat.h"

namespace {

long IndexOrNone(std::size_t position) { return position == std::string::npos ? -1 : static_cast<long>(position); }

}  // namespace

char StringPL::At(std::size_t position) const {
    if (position >= text_.size()) throw StringPLOutOfBoundsException();
    return text_[position];
}

StringPL& StringPL::AppendText(const char* text) {
    if (text) text_ += text;
    return *this;
}

StringPL& StringPL::AppendData(ConstData data) {
    if (!data.empty()) text_.append(data.begin, data.size());
    return *this;
}

StringPL& StringPL::AppendCharacter(char c) {
    text_ += c;
    return *this;
}

StringPL StringPL::Format(const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    std::string text = FormatToStringV(format, arguments);
    va_end(arguments);
    return StringPL(std::move(text));
}

StringPL StringPL::Mid(std::size_t start, std::size_t count) const {
    if (start > text_.size()) throw StringPLOutOfBoundsException();
    return StringPL(text_.substr(start, count));
}

StringPL StringPL::Left(std::size_t count) const { return StringPL(text_.substr(0, count)); }

StringPL& StringPL::MakeLower() {
    for (char& c : text_) c = AsciiLower(c);
    return *this;
}

StringPL& StringPL::MakeUpper() {
    for (char& c : text_)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return *this;
}

long StringPL::ReverseFind(char c, long offset) const {
    if (offset < 0) throw StringPLOutOfBoundsException();
    const long start = static_cast<long>(text_.size()) - 1 - offset;
    if (start < 0) return -1;
    return IndexOrNone(text_.rfind(c, static_cast<std::size_t>(start)));
}

long StringPL::Find(const char* text, long start) const {
    if (start < 0) throw StringPLOutOfBoundsException();
    if (static_cast<std::size_t>(start) > text_.size()) return -1;
    return IndexOrNone(text_.find(text ? text : "", static_cast<std::size_t>(start)));
}

long StringPL::Find(char c, long start) const {
    if (start < 0) throw StringPLOutOfBoundsException();
    return IndexOrNone(text_.find(c, static_cast<std::size_t>(start)));
}

int StringPL::CompareIgnoringCaseText(const char* text) const {
    return CompareIgnoringCase(GetData(), ConstData(text));
}

StringPL& StringPL::ReplaceAll(const char* find, const char* replacement) {
    if (!find || !*find) return *this;
    const std::size_t findLength = std::strlen(find);
    const std::string_view with = replacement ? replacement : "";
    std::string result;
    std::size_t from = 0;
    for (std::size_t at = text_.find(find); at != std::string::npos; at = text_.find(find, from)) {
        result.append(text_, from, at - from);
        result += with;
        from = at + findLength;
    }
    if (from == 0) return *this;
    result.append(text_, from, std::string::npos);
    text_ = std::move(result);
    return *this;
}
