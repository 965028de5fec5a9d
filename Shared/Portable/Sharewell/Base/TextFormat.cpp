#include "Sharewell/Base/TextFormat.h"
#include "Sharewell/Base/TextFormatInternal.h"

#include <cstdio>
#include <cstring>

std::string TranslateMSVCFormat(const char* format) {
    std::string out;
    if (!format) return out;
    for (const char* p = format; *p;) {
        if (*p != '%') {
            out += *p++;
            continue;
        }
        out += *p++;
        // Flags, width and precision pass unchanged.
        while (*p && std::strchr("-+ #0123456789.*", *p)) out += *p++;
        if (std::strncmp(p, "I64", 3) == 0) {
            out += "ll";
            p += 3;
        } else if (std::strncmp(p, "I32", 3) == 0) {
            p += 3;
        }
        if (*p) out += *p++;
    }
    return out;
}

std::string FormatToStringV(const char* format, va_list arguments) {
    std::string translated = TranslateMSVCFormat(format);
    va_list measuring;
    va_copy(measuring, arguments);
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
    int length = std::vsnprintf(nullptr, 0, translated.c_str(), measuring);
    va_end(measuring);
    if (length <= 0) return {};
    std::string text(static_cast<std::size_t>(length), '\0');
    std::vsnprintf(text.data(), text.size() + 1, translated.c_str(), arguments);
#pragma GCC diagnostic pop
    return text;
}

std::string FormatToString(const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    std::string text = FormatToStringV(format, arguments);
    va_end(arguments);
    return text;
}
