#include "Sharewell/CodePage/TextConversion.h"

#include "Sharewell/CodePage/SingleByteCodePage.h"
#include "Sharewell/CodePage/TextConversionInternal.h"
#include "Sharewell/CodePage/UnicodeTransforms.h"

namespace {

constexpr char kUnmappable = '?';

// Resolves code page 0 to the process's ANSI page. Null means UTF-8.
const SingleByteCodePage* ResolvePage(unsigned codePage) {
    if (codePage == kCodePageUTF8) return nullptr;
    if (codePage == kCodePageAnsi) codePage = GetAnsiCodePage();
    const SingleByteCodePage* page = FindSingleByteCodePage(codePage);
    if (!page) throw UnsupportedCodePage(codePage);
    return page;
}

const unsigned char* Bytes(std::string_view text) { return reinterpret_cast<const unsigned char*>(text.data()); }

std::u16string DecodeSingleByte(const SingleByteCodePage& page, std::string_view bytes) {
    std::u16string out;
    out.reserve(bytes.size());
    for (char byte : bytes) out += page.Decode(static_cast<unsigned char>(byte));
    return out;
}

void AppendEncoded(const SingleByteCodePage& page, std::string& out, char32_t character) {
    auto byte = page.Encode(character);
    out += byte ? static_cast<char>(*byte) : kUnmappable;
}

std::string EncodeSingleByte(const SingleByteCodePage& page, std::u16string_view text) {
    std::string out;
    out.reserve(text.size());
    for (const char16_t *p = text.data(), *end = p + text.size(); p != end;)
        AppendEncoded(page, out, ReadUTF16Character(p, end));
    return out;
}

}  // namespace

std::u16string ConvertMultiByteToUTF16(unsigned codePage, std::string_view bytes) {
    const SingleByteCodePage* page = ResolvePage(codePage);
    return page ? DecodeSingleByte(*page, bytes) : ConvertUTF8ToUTF16(bytes);
}

std::string ConvertUTF16ToMultiByte(unsigned codePage, std::u16string_view text) {
    const SingleByteCodePage* page = ResolvePage(codePage);
    return page ? EncodeSingleByte(*page, text) : ConvertUTF16ToUTF8(text);
}

std::u16string ConvertAnsiToUTF16(std::string_view ansi) { return ConvertMultiByteToUTF16(kCodePageAnsi, ansi); }

std::string ConvertUTF16ToAnsi(std::u16string_view text) { return ConvertUTF16ToMultiByte(kCodePageAnsi, text); }

std::string ConvertAnsiToUTF8(std::string_view ansi) {
    const SingleByteCodePage& page = *ResolvePage(kCodePageAnsi);
    std::string out;
    out.reserve(ansi.size());
    for (char byte : ansi) AppendUTF8Character(out, page.Decode(static_cast<unsigned char>(byte)));
    return out;
}

std::string ConvertUTF8ToAnsi(std::string_view utf8) {
    const SingleByteCodePage& page = *ResolvePage(kCodePageAnsi);
    std::string out;
    out.reserve(utf8.size());
    for (const unsigned char *p = Bytes(utf8), *end = p + utf8.size(); p != end;)
        AppendEncoded(page, out, ReadUTF8Character(p, end));
    return out;
}

std::u16string ConvertUTF8ToUTF16(std::string_view utf8) {
    std::u16string out;
    out.reserve(utf8.size());
    for (const unsigned char *p = Bytes(utf8), *end = p + utf8.size(); p != end;)
        AppendUTF16Character(out, ReadUTF8Character(p, end));
    return out;
}

std::string ConvertUTF16ToUTF8(std::u16string_view text) {
    std::string out;
    out.reserve(text.size());
    for (const char16_t *p = text.data(), *end = p + text.size(); p != end;)
        AppendUTF8Character(out, ReadUTF16Character(p, end));
    return out;
}
