#pragma once
// The information box about one Patchel (or Task or Baseline) that the
// Patchel, action and computer-list pages show above their tables, and the
// link that opens the Patchel's description in a window of its own.

#include <cstdint>
#include <string>
#include <string_view>

class VNTPatchel;
class WebReportsDataContext;
class WebReportsHTML;

// A table of label and value rows: the name, the site and the ID (markup
// the caller escaped or linked), then the fields the Patchel has (category,
// download size, source, source ID, release date, severity, CVE, SANS,
// creator), escaped. Kind 1 labels a Task, 2 a Baseline, any other a
// Patchel.
void PrintPatchelInfoBox(WebReportsHTML& writer, const VNTPatchel& patchel, std::string_view idText,
                         std::string_view nameText, std::string_view siteText, std::int32_t kind);
// The box with the escaped name, site and ID, a line break and, in the
// normal output, the "View Description" link.
void PrintPatchelSummary(WebReportsHTML& writer, WebReportsDataContext& context, const VNTPatchel& patchel,
                         std::int32_t kind);
// The same with the name and the ID as links to the object's page (a
// Task's for kind 1, a Patchel's otherwise), which carry the extra query
// text.
void PrintLinkedPatchelSummary(WebReportsHTML& writer, WebReportsDataContext& context, const VNTPatchel& patchel,
                               std::string_view extraQuery, std::int32_t kind);
// A link that opens the Patchel's description page in a window of 800 by
// 600 through the page's OpenNewWindow script (the page adds it); the bare
// text in CSV output.
std::string MakePatchelDescriptionLink(WebReportsHTML& writer, std::string_view siteName, std::uint32_t objectID,
                                       std::string_view linkText);
