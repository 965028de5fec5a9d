/*
 * Turns the text of an operator list into entries and looks them up. Parse checks the version
 * line, cuts the rest into lines, splits and decodes their fields and passes complete entries to
 * Add, which settles the unique flags. A failed lookup returns one shared empty entry, whose
 * address serves as the "not found" mark. The encoding functions keep the separators of the line
 * format out of the values.
 */
#include "Sharewell/Trust/MastheadOperatorList.h"

#include "Sharewell/Base/Numerals.h"
#include "Sharewell/Base/TextCompare.h"
#include "Sharewell/Base/TextURL.h"

namespace {

constexpr char kVersionLine[] = "version=2";

// A field left out and a field with an empty value both end up as empty text, so Parse refuses
// them by the same test.
struct OperatorLine {
    std::string seq, cn, type, dbname, actions, dbis;
};

// Splits ":name=value:name=value:" into its fields; unknown names and
// pieces without "=" are skipped.
OperatorLine SplitOperatorLine(std::string_view line) {
    OperatorLine fields;
    std::size_t at = 0;
    // Position equal to the size is still allowed and gives one last empty piece. ":seq=7:" yields
    // "", "seq=7" and "", and the empty ones are skipped for lack of "=".
    while (at <= line.size()) {
        std::size_t end = line.find(':', at);
        if (end == std::string_view::npos) end = line.size();
        const std::string_view piece = line.substr(at, end - at);
        const std::size_t equals = piece.find('=');
        if (equals != std::string_view::npos) {
            const std::string_view name = piece.substr(0, equals);
            // Decoding comes after the split, so an encoded ":" or "=" in a value cannot act as a
            // separator. If a name is repeated, the last value stays.
            std::string value = DecodeOperatorListField(piece.substr(equals + 1));
            if (name == "seq")
                fields.seq = std::move(value);
            else if (name == "cn")
                fields.cn = std::move(value);
            else if (name == "type")
                fields.type = std::move(value);
            else if (name == "dbname")
                fields.dbname = std::move(value);
            else if (name == "actions")
                fields.actions = std::move(value);
            else if (name == "dbis")
                fields.dbis = std::move(value);
        }
        at = end + 1;
    }
    return fields;
}

}  // namespace

MastheadOperator::MastheadOperator() : type_("Administrator") {}

MastheadOperator::MastheadOperator(std::uint32_t sequenceNumber, std::string commonName, std::string type,
                                   std::string databaseName, bool actionsEnabled, bool unique, bool databaseIdentified)
    : sequenceNumber_(sequenceNumber),
      commonName_(std::move(commonName)),
      type_(std::move(type)),
      databaseName_(std::move(databaseName)),
      actionsEnabled_(actionsEnabled),
      unique_(unique),
      databaseIdentified_(databaseIdentified) {}

const MastheadOperator& GetEmptyMastheadOperator() {
    // There is a single object for the whole process; callers may compare addresses with it, so it
    // must not be returned as a copy.
    static const MastheadOperator empty;
    return empty;
}

MastheadOperatorList MastheadOperatorList::Parse(ConstData text) {
    MastheadOperatorList list;
    const std::string_view body = text.view();
    const std::size_t versionLength = sizeof(kVersionLine) - 1;
    // The length test must come before the character test, which would otherwise read past the end
    // of a bare "version=2". The character test refuses "version=22".
    if (body.substr(0, versionLength) != kVersionLine || body.size() == versionLength ||
        (body[versionLength] != '\r' && body[versionLength] != '\n')) {
        return list;
    }
    std::size_t at = versionLength;
    while (at < body.size()) {
        // Skip the line end, then take the line.
        while (at < body.size() && (body[at] == '\r' || body[at] == '\n')) ++at;
        std::size_t end = at;
        while (end < body.size() && body[end] != '\r' && body[end] != '\n') ++end;
        // Nothing but line ends was left. Blank lines in between are passed over by the loop above
        // and do not end the list.
        if (end == at) break;
        const OperatorLine fields = SplitOperatorLine(body.substr(at, end - at));
        at = end;
        const std::uint32_t seq = ParseUnsignedDecimal(fields.seq);
        // A bad line is dropped alone and reading goes on with the next. A missing dbis is
        // accepted and counts as false.
        if (seq == 0 || fields.cn.empty() || fields.type.empty() || fields.dbname.empty() || fields.actions.empty()) {
            continue;
        }
        // The entry starts as unique; Add clears the flag when it finds a namesake.
        list.Add(MastheadOperator(seq, fields.cn, fields.type, fields.dbname,
                                  EqualsIgnoringCase(fields.actions, "Enable"), true,
                                  EqualsIgnoringCase(fields.dbis, "true")));
    }
    return list;
}

void MastheadOperatorList::Add(MastheadOperator entry) {
    if (!entry.IsDatabaseIdentified()) {
        for (MastheadOperator& earlier : operators_) {
            // Names and types must match exactly, case included, unlike database names. The loop
            // does not stop at the first match, and flags are only ever cleared, so the order of
            // entries does not change the outcome.
            if (!earlier.IsDatabaseIdentified() && earlier.GetCommonName() == entry.GetCommonName() &&
                earlier.GetType() == entry.GetType()) {
                earlier.ClearUnique();
                entry.ClearUnique();
            }
        }
    }
    operators_.push_back(std::move(entry));
}

const MastheadOperator& MastheadOperatorList::GetAt(std::size_t index) const {
    if (index >= operators_.size()) throw BadOperatorIndex();
    return operators_[index];
}

// The first match wins. The reference points into the list's vector, so a later Add may invalidate
// it.
const MastheadOperator& MastheadOperatorList::FindByDatabaseName(ConstData name) const {
    for (const MastheadOperator& entry : operators_) {
        if (EqualsIgnoringCase(entry.GetDatabaseName(), name)) return entry;
    }
    return GetEmptyMastheadOperator();
}

bool MastheadOperatorList::ContainsDatabaseName(ConstData name) const {
    // Compares addresses, not values: an entry that equals the empty one could have been added and
    // would still count as found.
    return &FindByDatabaseName(name) != &GetEmptyMastheadOperator();
}

const MastheadOperator& MastheadOperatorList::FindBySequenceNumber(std::uint32_t sequenceNumber) const {
    for (const MastheadOperator& entry : operators_) {
        if (entry.GetSequenceNumber() == sequenceNumber) return entry;
    }
    return GetEmptyMastheadOperator();
}

std::string EncodeOperatorListField(ConstData text) {
    static const char digits[] = "0123456789abcdef";
    std::string encoded;
    for (const char c : text.view()) {
        // "%" has to be encoded too, or a literal "%3a" in a value would come back as ":". For ":"
        // (0x3a) the two halves 3 and 10 give "%3a".
        if (c == '%' || c == ':' || c == '=') {
            const auto byte = static_cast<unsigned char>(c);
            encoded += '%';
            encoded += digits[byte >> 4];
            encoded += digits[byte & 15];
        } else {
            encoded += c;
        }
    }
    return encoded;
}

std::string DecodeOperatorListField(ConstData text) { return URLDecodeToString(text); }
