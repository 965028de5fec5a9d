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

// The box with the escaped name, site and ID, a line break and, in the
// normal output, the "View Description" link.
void PrintPatchelSummary(WebReportsHTML& writer, WebReportsDataContext& context, const VNTPatchel& patchel,
                         std::int32_t kind);
// The same with the name and the ID as links to the object's page (a
// Task's for kind 1, a Patchel's otherwise), which carry the extra query
// text.
void PrintLinkedPatchelSummary(WebReportsHTML& writer, WebReportsDataContext& context, const VNTPatchel& patchel,
                               std::string_view extraQuery, std::int32_t kind);
