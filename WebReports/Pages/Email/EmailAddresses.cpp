/*
 * Checks and completes e-mail addresses, reads recipient lists and compares address-book contacts
 * for sorting. ValidateEmailAddress is the centre: it rejects control characters, splits the text
 * at the "@" and passes the domain to IsMailDomain and the rest to ValidateEmailLocalPart.
 * ParseEmailAddressList cuts a list at its commas and gives the pieces to AddEmailAddressToList,
 * which validates before it looks for repeats, because validation may append the default domain.
 * The helpers look at views of the caller's text, while a completed address is written back into
 * the caller's string.
 */
#include "WebReports/Pages/Email/EmailAddresses.h"

#include "Sharewell/Format/LocalizedTexts.h"
#include "WebReports/Base/Configuration/WebReportsConfiguration.h"
#include "WebReports/Data/Db/VNTReporting/WebReportsODBCDatabase.h"

namespace {

constexpr std::size_t kLongestLocalPart = 64;
constexpr std::size_t kLongestDomain = 253;
constexpr std::size_t kLongestLabel = 63;

// Returns a view into the caller's text, valid as long as that text is. For " a b " the first kept
// position is 1 and the last 3, which gives the three characters "a b"; text of blanks alone gives
// an empty view.
std::string_view Trimmed(std::string_view text) {
    const char* blanks = " \t\n\v\f\r";
    const std::size_t first = text.find_first_not_of(blanks);
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

// Compares ranges instead of asking the C library, so the locale has no say and bytes from 128 up
// are no letters.
bool IsAsciiLetterOrDigit(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }

bool HoldsControlCharacter(std::string_view text) {
    for (const char c : text) {
        // Plain char may be signed; without the cast a byte of 128 or more would be negative and
        // count as a control character.
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 32 || byte == 127) return true;
    }
    return false;
}

bool IsHostLabel(std::string_view label) {
    // The test for an empty label comes first because front() and back() need at least one
    // character.
    if (label.empty() || label.size() > kLongestLabel || label.front() == '-' || label.back() == '-') return false;
    for (const char c : label)
        if (!IsAsciiLetterOrDigit(c) && c != '-') return false;
    return true;
}

bool IsDottedQuad(std::string_view text) {
    int parts = 0;
    std::size_t start = 0;
    // Runs at start == size as well, so the empty part after a trailing dot is seen: "1.2.3." is
    // refused there.
    while (start <= text.size()) {
        const std::size_t dot = text.find('.', start);
        const std::string_view part = text.substr(start, dot == std::string_view::npos ? dot : dot - start);
        // Three digits at most also keep the value below 1000, so the sum cannot overflow.
        if (part.empty() || part.size() > 3) return false;
        int value = 0;
        for (const char c : part) {
            if (c < '0' || c > '9') return false;
            value = value * 10 + (c - '0');
        }
        if (value > 255) return false;
        ++parts;
        if (dot == std::string_view::npos) break;
        start = dot + 1;
    }
    return parts == 4;
}

// "[192.0.2.1]" or "[IPv6:2001:db8::1]".
bool IsAddressLiteral(std::string_view text) {
    // Two brackets and at least one character between them, so the inside is not empty below.
    if (text.size() < 3 || text.front() != '[' || text.back() != ']') return false;
    const std::string_view inside = text.substr(1, text.size() - 2);
    if (inside.substr(0, 5) != "IPv6:") return IsDottedQuad(inside);
    const std::string_view address = inside.substr(5);
    if (address.empty()) return false;
    for (const char c : address)
        if (!(c >= '0' && c <= '9') && !(c >= 'a' && c <= 'f') && !(c >= 'A' && c <= 'F') && c != ':' && c != '.')
            return false;
    return true;
}

bool IsMailDomain(std::string_view domain) {
    if (IsAddressLiteral(domain)) return true;
    if (domain.empty() || domain.size() > kLongestDomain) return false;
    std::size_t start = 0;
    // Checks label by label. "example..com" gives "example" and then an empty label, which
    // IsHostLabel refuses; a dot at either end fails the same way. A single label without a dot
    // passes.
    while (true) {
        const std::size_t dot = domain.find('.', start);
        if (!IsHostLabel(domain.substr(start, dot == std::string_view::npos ? dot : dot - start))) return false;
        if (dot == std::string_view::npos) return true;
        start = dot + 1;
    }
}

}  // namespace

bool HoldsLineBreak(std::string_view text) { return text.find_first_of("\r\n") != std::string_view::npos; }

bool ValidateEmailLocalPart(std::string_view text, std::string& error) {
    const std::string_view local = Trimmed(text);
    if (local.empty()) {
        error = LocalizeText("Email address cannot be blank.");
        return false;
    }
    static constexpr std::string_view kAllowed = "&'*+-./=?^_{}~";
    // Too long a local part gets the same message as a forbidden character.
    bool valid = local.size() <= kLongestLocalPart && local.front() != '.' && local.back() != '.' &&
                 local.find("..") == std::string_view::npos;
    for (const char c : local)
        if (!IsAsciiLetterOrDigit(c) && kAllowed.find(c) == std::string_view::npos) valid = false;
    if (!valid) {
        error = LocalizeText("Email address contains invalid characters.");
        return false;
    }
    return true;
}

bool ValidateEmailAddress(std::string& address, std::string& error) {
    // Has to look at the whole text before anything is trimmed: Trimmed would drop a line feed at
    // the end and let the check pass, while the kept address would still hold it.
    if (HoldsControlCharacter(address)) {
        error = LocalizeText("Email address contains invalid characters.");
        return false;
    }
    const std::size_t at = address.find('@');
    if (!address.empty() && at != std::string::npos) {
        if (address.find('@', at + 1) != std::string::npos) {
            error = LocalizeText("More than one '@' specified.");
            return false;
        }
        if (!IsMailDomain(Trimmed(std::string_view(address).substr(at + 1)))) {
            error = LocalizeText("Invalid domain specified");
            return false;
        }
        return ValidateEmailLocalPart(std::string_view(address).substr(0, at), error);
    }
    const std::string domain = WebReportsConfiguration::Instance().GetEmailDomain();
    if (domain.empty()) {
        error = LocalizeText("No domain specified.");
        return false;
    }
    const std::string local = address;
    // The text is completed before its local part is checked, so a caller
    // shows the completed text even when the check fails.
    address += "@" + domain;
    // With the default domain example.com an empty text has become "@example.com" by now and fails
    // here as blank.
    return ValidateEmailLocalPart(local, error);
}

bool AddEmailAddressToList(std::string& token, std::string& error, std::set<std::string>& seen,
                           std::vector<std::string>& addresses, std::string& joined) {
    if (!ValidateEmailAddress(token, error)) return false;
    // The token keeps its blanks, but a repeat typed with other blanks
    // around it is the same recipient: the mail program trims them, so it
    // would otherwise be mailed twice.
    const std::string address(Trimmed(token));
    // Asked before the limit, so a repeat after the hundredth recipient is still accepted. The
    // limit itself gives false without setting a message.
    if (seen.count(address) != 0) return true;
    if (addresses.size() >= kMostEmailRecipients) return false;
    addresses.push_back(token);
    seen.insert(address);
    if (!joined.empty()) joined += ", ";
    joined += token;
    return true;
}

bool ParseEmailAddressList(std::string& list, std::vector<std::string>& addresses) {
    if (list.empty()) return false;
    std::string error;
    // A single address is checked in place, so its completion lands in the list text directly.
    if (list.find(',') == std::string::npos) {
        if (!ValidateEmailAddress(list, error)) return false;
        addresses.push_back(list);
        return true;
    }
    std::set<std::string> seen;
    std::string joined;
    std::size_t start = 0;
    while (true) {
        const std::size_t comma = list.find(',', start);
        std::string token = list.substr(start, comma == std::string::npos ? comma : comma - start);
        if (!AddEmailAddressToList(token, error, seen, addresses, joined)) return false;
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    // Reached only when every token passed; until then the pieces are copies and the list stays as
    // typed.
    list = joined;
    return true;
}

int CompareEmailAddressColumn(const WebReportsEmailAddress& a, const WebReportsEmailAddress& b, std::int32_t column) {
    if (column == 0) return CompareSortValues(a.name, b.name);
    if (column == 41) return CompareSortValues(a.address, b.address);
    throw UnknownColumnException();
}

int CompareRowsByColumn(const WebReportsEmailAddress& a, const WebReportsEmailAddress& b, const RowSortContext&,
                        const ReportColumn& column) {
    return CompareEmailAddressColumn(a, b, column.kind);
}
