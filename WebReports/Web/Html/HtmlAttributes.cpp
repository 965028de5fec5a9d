/*
 * Escapes texts for the places they take in a tag: attribute value, link address, script string or
 * script identifier. Each escaper makes a single pass over the input, so the "&" of a reference it
 * has just written is not escaped again. The results are wrapped by private constructors, which
 * keeps plain strings out.
 */
#include "WebReports/Web/Html/HtmlAttributes.h"

AttributeScript AttributeScript::String(std::string_view text) {
    return AttributeScript("'" + StringContent(text).code_ + "'");
}

// The browser resolves the references before it runs the script, so "&quot;" reaches the script as
// a plain double quote, harmless between apostrophes.
AttributeScript AttributeScript::StringContent(std::string_view text) {
    std::string escaped;
    escaped.reserve(text.size());
    for (char c : text) {
        switch (c) {
            case '\\': escaped += "\\\\"; break;
            case '\'': escaped += "\\'"; break;
            case '\r': escaped += "\\r"; break;
            case '\n': escaped += "\\n"; break;
            case '"': escaped += "&quot;"; break;
            case '&': escaped += "&amp;"; break;
            case '<': escaped += "&lt;"; break;
            case '>': escaped += "&gt;"; break;
            default: escaped += c; break;
        }
    }
    return AttributeScript(std::move(escaped));
}

AttributeScript AttributeScript::Identifier(std::string_view name) {
    std::string identifier(name);
    for (char& c : identifier) {
        const bool kept =
            (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '$';
        // Works byte by byte: "a-b" gives "a_b", and a two-byte UTF-8 letter gives two "_".
        if (!kept) c = '_';
    }
    return AttributeScript(std::move(identifier));
}

HtmlAttributes HtmlAttributes::ScriptLink(const AttributeScript& script) {
    std::string address = "href=\"javascript:";
    for (char c : script.Code()) {
        // "&" needs no care here, since Code() is already escaped for the attribute.
        if (c == '%')
            address += "%25";
        else
            address += c;
    }
    return HtmlAttributes(address + "\"");
}

std::string HtmlAttributes::EscapeValue(std::string_view value) {
    std::string escaped;
    escaped.reserve(value.size());
    for (char c : value) {
        switch (c) {
            case '&': escaped += "&amp;"; break;
            case '"': escaped += "&quot;"; break;
            case '<': escaped += "&lt;"; break;
            case '>': escaped += "&gt;"; break;
            default: escaped += c; break;
        }
    }
    return escaped;
}

bool HtmlAttributes::IsPlainToken(std::string_view value) {
    // An empty value is no token, so Unquoted writes name="" rather than a bare "name=".
    if (value.empty()) return false;
    for (char c : value) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '#' ||
                           c == '%' || c == '.' || c == '-' || c == '_';
        if (!plain) return false;
    }
    return true;
}

std::string HtmlAttributes::EscapeAddress(std::string_view address) {
    std::string escaped;
    escaped.reserve(address.size());
    for (char c : address) {
        switch (c) {
            case '"': escaped += "&quot;"; break;
            case '<': escaped += "&lt;"; break;
            case '>': escaped += "&gt;"; break;
            default: escaped += c; break;
        }
    }
    return escaped;
}
