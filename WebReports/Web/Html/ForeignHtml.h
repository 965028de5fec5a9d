#pragma once
// What someone other than the viewer wrote (another user's custom report, a
// site's Patchel description, another user's archived report) made into
// markup that can send nothing to another host, whatever the browser does by
// itself. The frame's policy governs what a document fetches, but no policy
// governs WebRTC, resource hints (preconnect, dns-prefetch, prefetch,
// prerender, speculation rules) or a window a script opens, and a browser
// without a pop-up blocker opens one without a click; a browser also
// connects ahead to hosts that the markup names. So the content keeps only
// what is shown: an allow-list of elements and attributes of text, tables,
// lists, pictures, styles and links, each address within this server (a
// picture also as data:). No script survives, nor an event attribute, a
// link element other than a style sheet, a frame, an object, a form, a meta
// element, an SVG or MathML island; a link to another host keeps its text
// and shows its address after it and as its title, without an address to
// follow. A link to a page of this server (its pages, a site's files) opens
// in the whole window when clicked (target "_top"): those pages may not be
// framed. Any other link of this server (a file of the server's root) opens
// in the frame, sandboxed as the frame is; a link to a place in the content
// itself ("#name") stays in the frame's document.
//
// The markup is read by libxml2's HTML parser, element by element (its SAX
// interface, no tree: a run holds a few times the content's bytes, not the
// tens of times a tree takes), and written again by this file: whatever the
// parser made of broken markup, the output holds only the allowed elements
// and attributes, every text and value escaped. Where a left-out element
// leaves its content in a place the parser would close an element at
// (a row inside a cell, once the element between them is gone), the output
// closes it there too, so that the output read again gives itself: the
// browser reads the elements the sanitizer wrote. The bytes are read as
// ISO-8859-1 and written back byte for byte, so any page encoding passes as
// it came; a character that an entity named beyond that range is written as
// a numeric reference. Elements nested deeper than kDeepestForeignNesting
// end the content there.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

// The first path segment of a site's files as this server serves them
// (its pages' own rights: a Patchel's description's files).
inline constexpr char kPatchelFilesSegment[] = "PatchelFiles";

// Elements deeper than this (the document's own two included) end the
// content: it is cut there, as libxml2's tree reader cuts it.
inline constexpr int kDeepestForeignNesting = 256;

// The files a content names by relative addresses where the frame cannot
// fetch them with the viewer's login (its requests carry no cookies): given
// a picture's or a style sheet's relative address as written, its bytes as
// a data: address, or "" to leave it out.
using ForeignFileReader = std::function<std::string(std::string_view address)>;

// Where the content is shown and what it may reach.
struct ForeignHtmlPlace {
    // This server's origins ("http://host:port", compared without case): an
    // address is this server's when it is relative (no scheme, no host) or
    // starts with one of them.
    std::vector<std::string> ownOrigins;
    // The frame document's base address; empty: the page's (/webreports).
    std::string baseAddress;
    // The reader of relative pictures and style sheets; none: they stay
    // addresses.
    ForeignFileReader files;
    // A text that changes whenever what the reader gives may change (the
    // files' names, sizes and times); "" when it cannot tell.
    std::string filesVersion;
};

struct SanitizedForeignHtml {
    std::string markup;
    // The content held scripts (script elements, event attributes, script
    // addresses), shown here without them.
    bool scriptsLeftOut = false;
};

// The content as markup that names no other host.
SanitizedForeignHtml SanitizeForeignHtml(std::string_view html, const ForeignHtmlPlace& place);

// Style rules (a style sheet, a style element's or attribute's text) with
// each relative address of a url() replaced by what the reader gives for
// it (a data: address; "" leaves the address as it is).
std::string InlineStyleFiles(std::string_view css, const ForeignFileReader& files);

// The relative addresses of files (no scheme, host, root or place; without
// a query) that a content names anywhere: links, pictures, style sheets,
// backgrounds and the url()s of its styles, cleaned as a browser reads them.
std::vector<std::string> RelativeFileAddresses(std::string_view html);
