#pragma once
// The content type of a served file, by its extension.

#include <string_view>

// "text/html" for ".html" and so on (ASCII case ignored);
// "application/octet-stream" for an unknown or missing extension.
const char* ContentTypeForPath(std::string_view path);
