#pragma once
// Texts on their way into the server database. The database stores UTF-8 and
// refuses any other byte sequence, which would fail the whole statement and,
// with it, every other row of the list. Agents report texts in their own code
// page, so a text that is not valid UTF-8 has its stray bytes read as
// Windows-1252 and written as the UTF-8 of those characters.

#include <string>
#include <string_view>

// True when the text is well-formed UTF-8 as the database accepts it (no
// overlong forms, no surrogates, nothing above U+10FFFF, no NUL).
bool IsDatabaseText(std::string_view text);

// The text itself when IsDatabaseText; otherwise every well-formed UTF-8
// sequence kept and every other byte converted from Windows-1252 (the five
// bytes that code page leaves undefined become the C1 controls of their
// value). A NUL byte becomes U+FFFD.
std::string ToDatabaseText(std::string_view text);
