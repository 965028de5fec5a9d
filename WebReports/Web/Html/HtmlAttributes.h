#pragma once
// HtmlAttributes: the attributes of one element as the page writer writes
// them inside its tag; AttributeScript: the script code of an event
// attribute (onclick, onload, ...) or of a "javascript:" link. Like Html,
// only code of the program makes one: attribute markup and script code
// written in the code (a string literal, taken as it is), a value escaped
// for a double-quoted attribute, a text written as a script string escaped
// for a script inside an attribute, a number, and joins of such pieces. No
// std::string becomes either, so a name or value of a request, a user, a
// database, the settings or a site reaches an attribute only escaped for its
// place: a missed escape does not compile.
//
// Pieces join as they are (no blank is added between them), so that a page
// writes exactly the attribute text it wrote when it joined strings.

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>

class AttributeScript {
public:
    AttributeScript() = default;
    // Script code written in the code ("this.form.submit();"): a string
    // literal, never a buffer filled at run time.
    template <std::size_t N>
    AttributeScript(const char (&code)[N]) : code_(code, N - 1) {}
    template <std::size_t N>
    AttributeScript(char (&buffer)[N]) = delete;

    // The text as a single-quoted script string: "'" + StringContent + "'".
    static AttributeScript String(std::string_view text);
    // The text inside a single-quoted script string that the code around it
    // opens and closes: backslashes, apostrophes and line ends as script
    // escapes, then double quotes, "&", "<" and ">" as character references
    // for the attribute around the script.
    static AttributeScript StringContent(std::string_view text);
    // A number in decimal digits.
    static AttributeScript Number(long long number) { return AttributeScript(std::to_string(number)); }
    // A name of the page's own (a form's, an array's) as a script
    // identifier: letters, digits, "_" and "$" as they are, any other
    // character (which no such name holds) as "_".
    static AttributeScript Identifier(std::string_view name);

    // The code as it stands in the attribute.
    const std::string& Code() const { return code_; }
    bool IsEmpty() const { return code_.empty(); }

    AttributeScript& operator+=(const AttributeScript& more) {
        code_ += more.code_;
        return *this;
    }
    friend AttributeScript operator+(AttributeScript first, const AttributeScript& second) {
        first += second;
        return first;
    }
    friend bool operator==(const AttributeScript& a, const AttributeScript& b) { return a.code_ == b.code_; }

private:
    explicit AttributeScript(std::string code) : code_(std::move(code)) {}

    std::string code_;
};

class HtmlAttributes {
public:
    HtmlAttributes() = default;
    // Attribute markup written in the code ("class=\"wr_box\" colspan=2"): a
    // string literal, never a buffer filled at run time.
    template <std::size_t N>
    HtmlAttributes(const char (&markup)[N]) : markup_(markup, N - 1) {}
    template <std::size_t N>
    HtmlAttributes(char (&buffer)[N]) = delete;

    // name="value", the value escaped for a double-quoted attribute.
    template <std::size_t N>
    static HtmlAttributes Value(const char (&name)[N], std::string_view value) {
        return HtmlAttributes(std::string(name, N - 1) + "=\"" + EscapeValue(value) + "\"");
    }
    // name=value unquoted, as pages write a plain token (letters, digits,
    // "#", "%", ".", "-" and "_"); any other value quoted and escaped as
    // Value does.
    template <std::size_t N>
    static HtmlAttributes Unquoted(const char (&name)[N], std::string_view value) {
        if (IsPlainToken(value)) return HtmlAttributes(std::string(name, N - 1) + "=" + std::string(value));
        return Value(name, value);
    }
    // name=number, unquoted.
    template <std::size_t N>
    static HtmlAttributes Number(const char (&name)[N], long long number) {
        return HtmlAttributes(std::string(name, N - 1) + "=" + std::to_string(number));
    }
    // name="address": "<", ">" and double quotes escaped and "&" kept, as a
    // link's target is written (the separators of its query as they are).
    template <std::size_t N>
    static HtmlAttributes Address(const char (&name)[N], std::string_view address) {
        return HtmlAttributes(std::string(name, N - 1) + "=\"" + EscapeAddress(address) + "\"");
    }
    // name="script", an event attribute.
    template <std::size_t N>
    static HtmlAttributes Event(const char (&name)[N], const AttributeScript& script) {
        return HtmlAttributes(std::string(name, N - 1) + "=\"" + script.Code() + "\"");
    }
    // href="javascript:" + the script, its "%" written "%25": a browser
    // percent-decodes a "javascript:" address before it runs it, and would
    // otherwise turn a "%27" of a script string into the apostrophe that
    // ends it.
    static HtmlAttributes ScriptLink(const AttributeScript& script);

    // Double quotes, "&", "<" and ">" as character references.
    static std::string EscapeValue(std::string_view value);

    // The markup as it stands in the tag.
    const std::string& Markup() const { return markup_; }
    bool IsEmpty() const { return markup_.empty(); }

    HtmlAttributes& operator+=(const HtmlAttributes& more) {
        markup_ += more.markup_;
        return *this;
    }
    friend HtmlAttributes operator+(HtmlAttributes first, const HtmlAttributes& second) {
        first += second;
        return first;
    }
    friend bool operator==(const HtmlAttributes& a, const HtmlAttributes& b) { return a.markup_ == b.markup_; }

private:
    explicit HtmlAttributes(std::string markup) : markup_(std::move(markup)) {}
    static std::string EscapeAddress(std::string_view address);
    static bool IsPlainToken(std::string_view value);

    std::string markup_;
};
