#pragma once
// The parts of HTMLWriter that only its own file and its tests use; not for
// other production code.

#include "WebReports/Web/Html/HTMLWriter.h"

// The text escaped for an output mode: CSV quoting, or HTML entities
// ("&" only when escapeAmpersands, runs of blanks as "&nbsp;" when
// preserveSpaces). Other code takes it as Html (HTMLWriter::EscapedFor,
// Escaped).
std::string EscapeTextForMode(HTMLOutputMode mode, std::string_view text, bool preserveSpaces, bool escapeAmpersands);

// Whether a link target is one a page may offer: a relative address or one of
// the schemes http, https and mailto (ASCII case ignored).
bool IsSafeLinkTarget(std::string_view url);

// " onclick=\"" + script + "\"" for a script, nothing for none.
HtmlAttributes MakeOnClickAttribute(const AttributeScript& script);

// The download lines of a CSV answer saved as `name` ("export" when empty):
// its type and its Content-disposition, with a plain fallback file name
// (letters, digits, " ._-()", others as "_", quoted when it holds a blank)
// and the name itself percent-encoded as UTF-8 in filename*, so that nothing
// of a stored name can end the header or add one.
std::string CSVDownloadHeaders(std::string_view name);
