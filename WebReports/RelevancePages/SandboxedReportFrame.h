#pragma once
// A custom report's HTML shown to a user who did not write it: the page
// holds it in a frame of its own (srcdoc) that the browser sandboxes into an
// origin of its own, without forms and without the viewer's cookies. Its
// scripts still run there (the report's sections open and close), but they
// can neither read the page around them nor send a request with the
// viewer's login, so a report can never act with its viewer's rights.

#include <string>
#include <string_view>
#include <vector>

class WebReportsHTML;

// The sandbox the frame gets: scripts and pop-ups (which stay in the
// sandbox), and a link the user clicks may open a page of the server in
// the whole window. Never same-origin, never forms.
inline constexpr char kCustomReportSandbox[] = "allow-scripts allow-popups allow-top-navigation-by-user-activation";

// The frame's own document: the base address (the report's files), the
// style sheet and scripts of the report page, the body, and a script that
// tells the page its height.
std::string MakeSandboxedReportDocument(const WebReportsHTML& writer, std::string_view baseAddress,
                                        const std::vector<std::string>& scriptPaths, std::string_view stylesheetURL,
                                        std::string_view body);

// The document is the frame's, not the page's: the page holds it escaped
// as the frame's srcdoc attribute.

// Writes the frame holding the document and the page script that sizes the
// frame to its content (it takes only a number, and only from that frame).
void WriteSandboxedReportFrame(WebReportsHTML& writer, std::string_view title, const std::string& document);
