#pragma once
// What one user or a site wrote, shown to someone else: a custom report that
// the viewer did not write, a Patchel's description, another user's archived
// report. The page holds it in a frame of its own (srcdoc) that the browser
// sandboxes into an origin of its own, without forms and without the viewer's
// cookies, so what it holds never acts with its viewer's rights.
//
// Its relevance answers are the viewer's, and some ways a page talks to
// other hosts are governed by no policy (WebRTC, resource hints, a window a
// script opens, which a browser without a pop-up blocker opens without a
// click). So the content comes without script and without what no policy
// governs: it passes through the sanitizer (ForeignHtml.h), which keeps
// text, tables, lists, pictures, styles and links of this server only; the
// frame may neither open a window nor navigate the page's, and the frame's
// document allows no script but the frame's own height reporter (by its
// hash), loads pictures, styles and fonts from this server and data: only,
// connects nowhere and takes no form. The page around it (the pages' policy,
// default-src 'self') lets the frame be navigated only to this server. The
// policy a document gives itself only narrows the one it inherits from the
// page, and nothing the document holds can widen it.
//
// An archived report of the viewer's own activity is the viewer's own page
// (the server's markup with the viewer's answers; what someone else wrote
// is in a frame of this kind inside it): it keeps its scripts and charts in
// a frame of the own-page kind.

#include <string>
#include <string_view>
#include <vector>

class WebReportsHTML;

// The sandbox of a frame of someone else's content: scripts, for the frame's
// own height reporter alone (its document's policy runs no other); never
// same-origin, forms, pop-ups or a navigation of the window.
inline constexpr char kSandboxedFrameSandbox[] = "allow-scripts";

// The policy of that frame's document is in SandboxedFrameInternal.h.

// The sandbox and the policy of a frame that holds the viewer's own archived
// page: its scripts run, its links may open a window or, when clicked, take
// the whole window.
inline constexpr char kOwnPageFrameSandbox[] = "allow-scripts allow-popups allow-top-navigation-by-user-activation";
inline constexpr char kOwnPageDocumentPolicy[] =
    "default-src 'none'; img-src 'self' data:; style-src 'self' 'unsafe-inline' data:; "
    "script-src 'self' 'unsafe-inline' data:; font-src 'self' data:; connect-src 'none'; form-action 'self'; "
    "base-uri 'self'";

// The frame's own document for someone else's content: its policy, the base
// address (the files the content links to; none for content that brings its
// own), the style sheet the content uses, the sanitized content, and the
// script that tells the page its height. Addresses under ownOrigins (this
// server as configured and as the browser reached it) are this server's.
std::string MakeSandboxedDocument(const WebReportsHTML& writer, std::string_view baseAddress,
                                  std::string_view stylesheetURL, std::string_view content,
                                  const std::vector<std::string>& ownOrigins);

// This server's origins as addresses name it: as configured, and as the
// browser reached it (the request's host; none given, the configured one).
std::vector<std::string> ServerOrigins(std::string_view reachedHost);

// The frame's document for the viewer's own archived page, kept as it is
// (its own head's base address, style sheets and scripts) after the policy.
std::string MakeOwnPageDocument(const WebReportsHTML& writer, std::string_view content);

// The document is the frame's, not the page's: the page holds it escaped
// as the frame's srcdoc attribute.

// Writes the frame holding the document, with the sandbox of its kind, and
// the page script that sizes the frame to its content (it takes only a
// number, and only from that frame).
void WriteSandboxedFrame(WebReportsHTML& writer, std::string_view title, const std::string& document,
                         std::string_view sandbox = kSandboxedFrameSandbox);
