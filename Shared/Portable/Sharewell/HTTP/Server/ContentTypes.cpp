/*
 * Finds a file's content type by comparing the text after the path's last dot with a fixed table,
 * entry by entry, and falls back to a general binary type.
 */
#include "Sharewell/HTTP/Server/ContentTypes.h"

#include "Sharewell/Base/TextCompare.h"

namespace {

struct ExtensionType {
    const char* extension;
    const char* type;
};

constexpr ExtensionType kTypes[] = {
    {"html", "text/html"},
    {"htm", "text/html"},
    {"txt", "text/plain"},
    {"log", "text/plain"},
    {"css", "text/css"},
    {"csv", "text/csv"},
    {"xml", "text/xml"},
    {"xsl", "text/xml"},
    {"js", "application/javascript"},
    {"json", "application/json"},
    {"png", "image/png"},
    {"gif", "image/gif"},
    {"jpg", "image/jpeg"},
    {"jpeg", "image/jpeg"},
    {"ico", "image/x-icon"},
    {"svg", "image/svg+xml"},
    {"bmp", "image/bmp"},
    {"pdf", "application/pdf"},
    {"zip", "application/zip"},
    {"gz", "application/gzip"},
    {"tgz", "application/gzip"},
    {"tar", "application/x-tar"},
    {"cab", "application/vnd.ms-cab-compressed"},
    {"exe", "application/octet-stream"},
    {"msi", "application/octet-stream"},
    {"bin", "application/octet-stream"},
};

}  // namespace

const char* ContentTypeForPath(std::string_view path) {
    const std::size_t dot = path.find_last_of("./\\");
    if (dot == std::string_view::npos || path[dot] != '.') return "application/octet-stream";
    const std::string_view extension = path.substr(dot + 1);
    for (const auto& entry : kTypes) {
        if (EqualsIgnoringCase(ConstData(extension), ConstData(entry.extension))) return entry.type;
    }
    return "application/octet-stream";
}
