#pragma once
// What one user or a site wrote, shown to someone else: a custom report that
// the viewer did not write, a Patchel's description, an archived report. The
// page holds it in a frame of its own (srcdoc) that the browser sandboxes into
// an origin of its own, without forms and without the viewer's cookies. Its
// scripts still run there (a report's sections open and close), but they can
// neither read the page around them nor send a request with the viewer's
// login, so what it holds never acts with its viewer's rights.
//
// Its relevance answers are the viewer's, so the frame's document also keeps
// them on this server: its own policy (kSandboxedDocumentPolicy, first in its
// head) lets it load pictures, styles, scripts and fonts only from this
// server and data: addresses, connect nowhere, and post forms and set its
// base address only here; the page around it (the pages' policy, default-src
// 'self') lets the frame itself be navigated only to this server. The policy
// a document gives itself only narrows the one it inherits from the page, and
// nothing the document holds can widen it. Its limit: no policy says where a
// window may go, so a click in the frame can still open a window, or take the
// whole window, to another host (without a click the browser's pop-up
// blocker and the sandbox stop both).

#include <string>
#include <string_view>
#include <vector>

class WebReportsHTML;

// The sandbox the frame gets: scripts and pop-ups (which stay in the
// sandbox), and a link the user clicks may open a page in the whole window.
// Never same-origin, never forms, never a navigation of the window without a
// click.
inline constexpr char kSandboxedFrameSandbox[] = "allow-scripts allow-popups allow-top-navigation-by-user-activation";

// The policy of the frame's document ('self' is the server the page came
// from, also in the sandbox's origin of its own).
inline constexpr char kSandboxedDocumentPolicy[] =
    "default-src 'none'; img-src 'self' data:; style-src 'self' 'unsafe-inline' data:; "
    "script-src 'self' 'unsafe-inline' data:; font-src 'self' data:; connect-src 'none'; form-action 'self'; "
    "base-uri 'self'";

// The frame's own document: its policy, the base address (the files the
// content links to; none for content that brings its own), the style sheet
// and scripts the content calls, the content, and a script that tells the
// page its height. A whole document as content (an archived page) keeps its
// own head's base address and style sheets.
std::string MakeSandboxedDocument(const WebReportsHTML& writer, std::string_view baseAddress,
                                  const std::vector<std::string>& scriptPaths, std::string_view stylesheetURL,
                                  std::string_view content);

// The document is the frame's, not the page's: the page holds it escaped
// as the frame's srcdoc attribute.

// Writes the frame holding the document and the page script that sizes the
// frame to its content (it takes only a number, and only from that frame).
void WriteSandboxedFrame(WebReportsHTML& writer, std::string_view title, const std::string& document);
