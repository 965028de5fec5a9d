#pragma once
// E-mail addresses as the server takes them: one address checked (and, when
// it has no "@", completed with the configured default domain), and a
// comma-separated recipient list read into its distinct addresses.
//
// The checks, in order (each failure is a result with its message, never an
// exception):
//   - any control character (a line break among them) anywhere in the text:
//     "Email address contains invalid characters.";
//   - a second "@": "More than one '@' specified.";
//   - with an "@": the domain, trimmed of blanks, must be a host name
//     (labels of letters, digits and "-", not beginning or ending with "-",
//     at most 63 characters each, joined by single dots, 253 in all) or an
//     address literal in brackets: "Invalid domain specified";
//   - without one: "No domain specified." while no default domain is set;
//     otherwise "@" and the domain are appended in place;
//   - the local part, trimmed of blanks, must not be empty ("Email address
//     cannot be blank."), must hold only letters, digits and
//     &'*+-./=?^_{}~ and must not begin or end with "." or hold ".."
//     ("Email address contains invalid characters.").
// Blanks around an address stay in the text that is kept and joined, as
// typed; the checks look at trimmed copies.

#include <cstddef>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "WebReports/Web/ReportCore/ObjectList.h"

struct WebReportsEmailAddress;

// The most distinct recipients one mail may have.
inline constexpr std::size_t kMostEmailRecipients = 100;

// The checks of the part before the "@" (on a trimmed copy); on failure the
// error text receives the message.
bool ValidateEmailLocalPart(std::string_view text, std::string& error);
// Checks one address and may complete it with the default domain; on
// failure the error text receives the (localized) message, else it is left
// as it was.
bool ValidateEmailAddress(std::string& address, std::string& error);
// One step of reading a list: the token checked (and completed); a token
// already seen (blanks around it ignored) adds nothing; otherwise it is appended to the addresses, the
// seen set and the joined text (", " between tokens). False when the token
// fails or the list would hold more than kMostEmailRecipients addresses.
bool AddEmailAddressToList(std::string& token, std::string& error, std::set<std::string>& seen,
                           std::vector<std::string>& addresses, std::string& joined);
// Reads a comma-separated list. An empty list, or any token that fails,
// gives false: the text is then unchanged and the addresses accepted before
// the failing token stay in the vector. On success every distinct address
// was appended and the text is rewritten as the addresses joined by ", ".
bool ParseEmailAddressList(std::string& list, std::vector<std::string>& addresses);

// The text holds a carriage return or a line feed (which no mail header may).
bool HoldsLineBreak(std::string_view text);

// The address-book sort: column 0 by contact name, 41 by address, with
// CompareSortValues; any other column UnknownColumnException.
int CompareEmailAddressColumn(const WebReportsEmailAddress& a, const WebReportsEmailAddress& b, std::int32_t column);
int CompareRowsByColumn(const WebReportsEmailAddress& a, const WebReportsEmailAddress& b, const RowSortContext& context,
                        const ReportColumn& column);
