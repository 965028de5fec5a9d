/*
 * Carries texts between the ANSI code page and UTF-16 by one conversion each way, and joins lists
 * of ANSI texts.
 */
#include "Windows/Controls/ControlTexts.h"

#include "Sharewell/CodePage/TextConversion.h"
#include "Windows/Controls/ControlTextsInternal.h"

QString AnsiToQString(std::string_view ansi) {
    const std::u16string text = ConvertAnsiToUTF16(ansi);
    // The length is passed along, so a text with a zero character inside is not cut there.
    return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

std::string QStringToAnsi(const QString& text) {
    return ConvertUTF16ToAnsi(
        std::u16string_view(reinterpret_cast<const char16_t*>(text.utf16()), static_cast<std::size_t>(text.size())));
}

std::string JoinTexts(const std::vector<std::string>& texts, std::string_view separator) {
    std::string joined;
    for (std::size_t i = 0; i < texts.size(); ++i) {
        if (i != 0) joined += separator;
        joined += texts[i];
    }
    return joined;
}
