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
// frame may open no window, and it navigates the page's window only when
// the user clicks a link to a page of this server (which no frame may
// hold: the sanitizer marks such links to open in the window, no script
// can take that way); the frame's document allows no script but the frame's own height reporter (by its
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

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "WebReports/Web/Html/ForeignHtml.h"
#include "WebReports/Web/Html/ForeignHtmlCache.h"

class WebReportsHTML;

// The sandbox of a frame of someone else's content: scripts, for the frame's
// own height reporter alone (its document's policy runs no other), and a
// navigation of the window when the user clicks a link (the sanitizer lets
// only links to this server's pages take it); never same-origin, forms or
// pop-ups.
inline constexpr char kSandboxedFrameSandbox[] = "allow-scripts allow-top-navigation-by-user-activation";

// The policy of that frame's document is in SandboxedFrameInternal.h.

// The sandbox and the policy of a frame that holds the viewer's own archived
// page: its scripts run, its links may open a window or, when clicked, take
// the whole window (every link does: the pages it names may not be framed).
inline constexpr char kOwnPageFrameSandbox[] = "allow-scripts allow-popups allow-top-navigation-by-user-activation";
inline constexpr char kOwnPageDocumentPolicy[] =
    "default-src 'none'; img-src 'self' data:; style-src 'self' 'unsafe-inline' data:; "
    "script-src 'self' 'unsafe-inline' data:; font-src 'self' data:; connect-src 'none'; form-action 'self'; "
    "base-uri 'self'";

// A frame's own document in its three parts: what comes before the content
// (policy, base address, style sheet, a notice), the content's markup as the
// frame's srcdoc attribute holds it (shared with every view of the same
// content) and the end (the height reporter).
struct SandboxedDocument {
    std::string head;
    std::shared_ptr<const FramedForeignHtml> content;
    std::string end;
};

// Where someone else's content is shown: the frame document's base address
// (the files the content links to; none for content that brings its own),
// the style sheet the content uses, this server's origins (as configured
// and as the browser reached it: addresses under them are this server's),
// the viewer (whose turn a sanitizing run waits for), what the frame says
// above the content when its scripts were left out ("" for nothing) and the
// reader of its relative pictures (none: they stay addresses).
struct ForeignFrame {
    std::string baseAddress;
    std::string stylesheetURL;
    std::vector<std::string> ownOrigins;
    std::string viewer;
    std::string scriptsNotice;
    ForeignFileReader files;
    std::string filesVersion;  // of what files reads (ForeignHtmlPlace)
};

// The frame's own document for someone else's content, sanitized
// (ForeignHtmlCache.h: once per content, within the bounds of the runs).
SandboxedDocument MakeSandboxedDocument(const WebReportsHTML& writer, std::string content, const ForeignFrame& frame);

// This server's origins as addresses name it: as configured. Never the host
// a request names: its markup is shared by every view of the same content,
// whichever host their requests name, and no request's Host makes another
// host this server's.
std::vector<std::string> ServerOrigins();

// The frame's document for the viewer's own archived page, kept as it is
// (its own head's base address, style sheets and scripts) after the policy;
// its links take the whole window.
SandboxedDocument MakeOwnPageDocument(const WebReportsHTML& writer, std::string_view content);

// Writes the frame holding the document, with the sandbox of its kind, and
// the page script that sizes the frame to its content (it takes only a
// number, and only from that frame).
void WriteSandboxedFrame(WebReportsHTML& writer, std::string_view title, const SandboxedDocument& document,
                         std::string_view sandbox = kSandboxedFrameSandbox);
