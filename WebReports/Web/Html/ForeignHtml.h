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
// and shows its address as its title, without an address to follow.
//
// The markup is read by libxml2's HTML parser and written again from its
// tree by this file: whatever the parser made of broken markup, the output
// holds only the allowed elements and attributes, every text and value
// escaped, so the browser reads the same elements again. The bytes are read
// as ISO-8859-1 and written back byte for byte, so any page encoding passes
// as it came; a character that an entity named beyond that range is written
// as a numeric reference.

#include <string>
#include <string_view>
#include <vector>

// The content as markup that names no other host. An address is this
// server's when it is relative (no scheme, no host) or starts with one of
// ownOrigins ("http://host:port", compared without case).
std::string SanitizeForeignHtml(std::string_view html, const std::vector<std::string>& ownOrigins);
