#pragma once
// From a request URL to a path, and from a path to a file under the server
// root, refusing every way out of the root.

#include <string>
#include <string_view>

// The path part of a request URL: origin form ("/a/b?q") or absolute form
// ("http://host/a/b?q", "https://..."; "/" when no path follows the host),
// without query and fragment. Empty for any other form ("*", "a/b", "C:/x").
std::string_view RequestURLPath(std::string_view url);

// The decoded path of a request URL: "/" followed by its segments, each
// percent-decoded, joined by "/"; empty segments ("//", a trailing "/") are
// dropped. False, with path untouched, when the URL has no path form or a
// segment is refused: "." or "..", raw or encoded; a "%" without two
// hexadecimal digits; a decoded "/", "\" or NUL inside a segment.
bool DecodeRequestPath(std::string_view url, std::string& path);

// The file-system path of a path relative to the server root: the root
// (whose "\" separators become "/") joined with the segments of the relative
// path, where "/" and "\" both separate and leading separators are ignored.
// False when the root is empty, the relative path names no segment (the root
// itself), or a segment is "." or ".." or holds a NUL.
bool JoinUnderRoot(std::string_view root, std::string_view relative, std::string& full);

// Opens the file of a path that JoinUnderRoot made from the same root, with
// the open flags given, resolving every symbolic link on the way but never
// out of the root: a path that would leave it fails with EXDEV. The
// descriptor, or -1 with errno set.
int OpenUnderRoot(std::string_view root, const std::string& full, int flags);
