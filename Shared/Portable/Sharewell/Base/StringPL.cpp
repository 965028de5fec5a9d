#include "Sharewell/Base/StringPL.h"

#include <cstdarg>

#include "Sharewell/Base/Exceptions.h"
#include "Sharewell/Base/TextFormat.h"

char StringPL::At(std::size_t position) const {
    if (position >= text_.size()) throw StringPLOutOfBoundsException();
    return text_[position];
}

StringPL& StringPL::AppendText(const char* text) {
    if (text) text_ += text;
    return *this;
}

StringPL& StringPL::AppendData(ConstData data) {
    text_.append(data.begin, data.size());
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
    for (char& c : text_)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return *this;
}

StringPL& StringPL::MakeUpper() {
    for (char& c : text_)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return *this;
}

long StringPL::ReverseFind(char c) const {
    auto position = text_.rfind(c);
    return position == std::string::npos ? -1 : static_cast<long>(position);
}

long StringPL::Find(const char* text, std::size_t start) const {
    auto position = text_.find(text ? text : "", start);
    return position == std::string::npos ? -1 : static_cast<long>(position);
}
