/*
 * Reads a field's text, orders fields by name and number, and estimates their memory use for the
 * reports.
 */
#include "Database/Objects/DatabaseField.h"

#include "Sharewell/Base/TextCompare.h"
#include "Sharewell/Pipeline/UTF8Text.h"

std::string DatabaseField::GetText() const {
    if (Contents.empty()) return std::string();
    std::string text = FromUTF8Text(ConstData(Contents));
    // The cut is made in the converted text; Contents keeps the bytes after the NUL.
    const std::size_t nul = text.find('\0');
    if (nul != std::string::npos) text.resize(nul);
    return text;
}

int DatabaseField::Compare(const DatabaseField& a, const DatabaseField& b) {
    const int byName = CompareIgnoringCase(ConstData(a.Name), ConstData(b.Name));
    if (byName != 0) return byName;
    // Subtracting the numbers instead would misorder distant values such as 1 and 4294967295.
    if (a.Number < b.Number) return -1;
    return a.Number > b.Number ? 1 : 0;
}

std::size_t DatabaseField::GetMemoryUsage() const { return Contents.size() + EstimateTextMemory(Name); }

std::size_t EstimateTextMemory(const std::string& text) { return text.empty() ? 0 : text.capacity() + 17; }
