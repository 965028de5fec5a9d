#pragma once
// The parts of PatchelInfoBox that only its own file and its tests use; not for
// other production code.

#include "WebReports/Pages/PatchelTables/PatchelInfoBox.h"
#include "WebReports/Web/Html/Html.h"

// A link that opens the Patchel's description page in a window of 800 by
// 600 through the page's OpenNewWindow script (the page adds it); the bare
// text in CSV output.
Html MakePatchelDescriptionLink(WebReportsHTML& writer, std::string_view siteName, std::uint32_t objectID,
                                std::string_view linkText);

// A table of label and value rows: the name, the site and the ID (markup
// the caller escaped or linked), then the fields the Patchel has (category,
// download size, source, source ID, release date, severity, CVE, SANS,
// creator), escaped. Kind 1 labels a Task, 2 a Baseline, any other a
// Patchel.
void PrintPatchelInfoBox(WebReportsHTML& writer, const VNTPatchel& patchel, const Html& idText, const Html& nameText,
                         const Html& siteText, std::int32_t kind);
