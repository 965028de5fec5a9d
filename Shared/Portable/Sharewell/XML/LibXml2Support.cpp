#include "Sharewell/XML/LibXml2Support.h"

#include <libxml/parser.h>

#include <mutex>

void EnsureLibXml2Initialised() {
    static std::once_flag once;
    std::call_once(once, [] { xmlInitParser(); });
}

std::string DescribeLibXml2Error(const xmlError& error) {
    std::string text = error.message ? error.message : "unknown XML error";
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) text.pop_back();
    return text;
}
