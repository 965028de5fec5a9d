/*
 * Implements the kinds of targeting and the text formats they share. Each kind writes its own
 * field rows and gives a relevance expression; the ID and name kinds build that expression by
 * searching a quoted list with bars around each entry, while the others hand back the relevance
 * they were given. The free functions at the end cut long lists, parse lists back into sets, and
 * escape and lower the texts that go into a relevance string.
 */
#include "Database/Targeting/TargetingData.h"

#include "Sharewell/Base/Numerals.h"
#include "Sharewell/Log/RequirementCheck.h"
#include "Sharewell/Pipeline/UTF8Text.h"

namespace {

constexpr std::size_t kListPieceLength = 500;

CompressedCString Compress(const std::string& ansi) {
    const std::string utf8 = ToUTF8Text(ConstData(ansi));
    return CompressedCString::CompressedCStringFromText(ConstData(utf8));
}

// Compares against fixed characters, so the result does not depend on the locale, and ANSI bytes
// above 0x7F, which may be negative as char, simply do not match.
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

std::string DropLeadingWhiteSpace(const std::string& text) {
    std::size_t start = 0;
    while (start < text.size() && IsBlank(text[start])) ++start;
    // For a text of blanks only, start equals the size and the result is empty.
    return text.substr(start);
}

}  // namespace

TargetingData::~TargetingData() = default;

std::string IDSetTargetingData::MakeListText() const {
    if (ids_.empty()) return std::string();
    std::string text = "\"|";
    // The set yields the IDs in ascending order without duplicates. The bar on both sides of each
    // makes a search for "|17|" miss an entry such as 117.
    for (ComputerID id : ids_) {
        AppendUnsignedDecimal(text, id);
        text += '|';
    }
    return text + "\"";
}

void IDSetTargetingData::WriteFields(DatabaseObject& object) const {
    object.SetFieldText("SelectedComputerList", ConstData(MakeListText()));
}

std::string IDSetTargetingData::GetRelevance() const {
    return MakeListRelevance(MakeListText(), "computer id as string");
}

PropertyTargetingData::PropertyTargetingData(const std::string& relevance, const std::string& groups)
    : TargetingData(ByProperty), relevance_(Compress(relevance)), groups_(Compress(groups)) {}

// The "SelectedGroups" row is what makes TargetingFields recognize this kind on reading; it then
// looks up "TargetRelevance" to go with it.
void PropertyTargetingData::WriteFields(DatabaseObject& object) const {
    REQUIREMENT(!relevance_.IsEmpty());
    REQUIREMENT(!groups_.IsEmpty());
    object.SetFieldText("TargetRelevance", ConstData(relevance_.GetText()));
    object.SetFieldText("SelectedGroups", ConstData(groups_.GetText()));
}

std::size_t PropertyTargetingData::GetMemoryUsage() const {
    return relevance_.GetStoredSize() + groups_.GetStoredSize() + 16;
}

std::string NameSetTargetingData::MakeListText() const {
    std::string text = "\"|";
    // Lowered to match the "computer name as lowercase" side of the comparison in GetRelevance.
    // WriteFields keeps the names in their own case.
    for (const std::string& name : names_) text += EscapeRelevanceStringText(LowerAnsiText(name)) + "|";
    return text + "\"";
}

void NameSetTargetingData::WriteFields(DatabaseObject& object) const {
    std::string text;
    for (const std::string& name : names_) {
        if (!text.empty()) text += "\r\n";
        text += name;
    }
    object.SetFieldText("TargetByListText", ConstData(text));
}

std::string NameSetTargetingData::GetRelevance() const {
    return MakeListRelevance(MakeListText(), "computer name as lowercase");
}

std::size_t NameSetTargetingData::GetMemoryUsage() const {
    std::size_t total = 24;
    for (const std::string& name : names_) total += EstimateTextMemory(name) + 20;
    return total;
}

CustomRelevanceTargetingData::CustomRelevanceTargetingData(const std::string& relevance)
    : TargetingData(ByCustomRelevance), relevance_(Compress(relevance)) {}

void CustomRelevanceTargetingData::WriteFields(DatabaseObject& object) const {
    object.SetFieldText("Relevance", ConstData(relevance_.GetText()));
}

AutoGroupTargetingData::AutoGroupTargetingData(const std::string& relevance, SearchFilter filter)
    : TargetingData(ByAutoGroup), relevance_(Compress(relevance)), filter_(std::move(filter)) {}

void AutoGroupTargetingData::WriteFields(DatabaseObject& object) const {
    object.AppendFieldText("Relevance", ConstData(relevance_.GetText()));
    // The XML is already UTF-8 and is stored with SetField, not SetFieldText; TargetingFields
    // correspondingly parses the field's raw contents.
    object.SetField("GroupSpecificationXML", ConstData(filter_.ToXML()));
}

std::string MakeListRelevance(const std::string& listText, const std::string& expression) {
    std::string result;
    std::string rest = listText;
    // The word appears once, before the first piece. A list of exactly 500 characters stays whole.
    if (rest.size() > kListPieceLength) result += "rope ";
    while (rest.size() > kListPieceLength) {
        std::size_t cut = kListPieceLength;
        // Keep a "%" escape (three characters) whole in one piece.
        if (rest[cut - 1] == '%') {
            // With the "%" as the last character of the piece, the cut moves to 499, and with it
            // second to last, to 498. An escape starting one place earlier just fits.
            cut -= 1;
        } else if (rest[cut - 2] == '%') {
            cut -= 2;
        }
        // The list text brings its own outer quotes, so this closes one literal and opens the
        // next. A list of 1200 characters without escapes becomes pieces of 500, 500 and 200.
        result += rest.substr(0, cut) + "\" & \"";
        rest.erase(0, cut);
    }
    result += rest;
    result += " contains \"|\" & ";
    result += expression;
    result += " & \"|\"";
    return result;
}

ComputerIDSet ParseIDListText(const std::string& text) {
    ComputerIDSet ids;
    if (text.empty() || text == "\"||\"") return ids;
    REQUIREMENT(text[0] == '"');
    // Skips the opening quote and the first bar. In "|4|17|" with its quotes, the IDs are found at
    // positions 2 and 4; the search from the closing quote finds no further bar and ends the loop.
    std::size_t a = 2;
    while (a < text.size()) {
        const std::size_t b = text.find('|', a);
        if (b == std::string::npos) break;
        REQUIREMENT(a < b);
        REQUIREMENT(text[a - 1] == '|');
        REQUIREMENT(text[b] == '|');
        ids.insert(ParseUInt32NumeralWithDefault(ConstData(text.data() + a, b - a), 0));
        a = b + 1;
    }
    return ids;
}

ComputerNameSet ParseNameListText(const std::string& text) {
    ComputerNameSet names;
    std::string rest = DropLeadingWhiteSpace(text);
    // The rest never begins with a line break here, so each round takes at least one character.
    // The text "pc-1 \r\n\r\n  PC-2" gives "pc-1 " and "PC-2".
    while (!rest.empty()) {
        const std::size_t end = rest.find_first_of("\r\n");
        // The set ignores ASCII case and insert does not replace, so of "pc-1" and a later "PC-1"
        // the first spelling stays.
        names.insert(rest.substr(0, end));
        rest = end == std::string::npos ? std::string() : DropLeadingWhiteSpace(rest.substr(end));
    }
    return names;
}

std::string EscapeRelevanceStringText(const std::string& text) {
    std::string escaped;
    escaped.reserve(text.size());
    // One pass over the source, so the "%" of an escape just written is not escaped again: 5%"
    // becomes 5%25%22.
    for (char c : text) {
        if (c == '%') {
            escaped += "%25";
        } else if (c == '"') {
            escaped += "%22";
        } else {
            escaped += c;
        }
    }
    return escaped;
}

std::string LowerAnsiText(const std::string& text) {
    std::string lower = text;
    for (char& c : lower) {
        const unsigned char byte = static_cast<unsigned char>(c);
        // In Windows-1252 the capitals from 0xC0 to 0xDE have their small letters 0x20 higher, as
        // 0xC9 and 0xE9; 0xD7 in between is the multiplication sign. The capitals below 0xC0 need
        // the separate cases that follow.
        if ((byte >= 'A' && byte <= 'Z') || (byte >= 0xC0 && byte <= 0xDE && byte != 0xD7)) {
            c = static_cast<char>(byte + 0x20);
        } else if (byte == 0x8A || byte == 0x8C || byte == 0x8E) {
            c = static_cast<char>(byte + 0x10);
        } else if (byte == 0x9F) {
            c = static_cast<char>(0xFF);
        }
    }
    return lower;
}
