#pragma once
// The program's texts in UTF-8: conversions between the process's ANSI code
// page, UTF-8 and UTF-16 under the names the callers use. The conversions
// themselves (and ConvertUTF8ToUTF16 / ConvertUTF16ToUTF8) are the code page
// library's; characters the ANSI page lacks become "?".

#include <string>
#include <string_view>

#include "Sharewell/Base/ConstData.h"
#include "Sharewell/CodePage/TextConversion.h"

// ANSI text to UTF-8.
std::string ToUTF8Text(ConstData ansi);

// UTF-8 text to ANSI, through UTF-16 as the Windows conversions go.
std::string FromUTF8Text(ConstData utf8);

// An owned, NUL-terminated ANSI copy of UTF-8 bytes (made by FromUTF8Text).
class ConvertedText {
public:
    explicit ConvertedText(ConstData utf8) : text_(FromUTF8Text(utf8)) {}

    const char* GetText() const { return text_.c_str(); }
    const char* c_str() const { return text_.c_str(); }
    std::size_t Length() const { return text_.size(); }
    ConstData GetData() const { return ConstData(text_); }
    const std::string& str() const { return text_; }

private:
    std::string text_;
};
