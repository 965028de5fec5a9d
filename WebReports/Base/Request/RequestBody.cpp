// Filling URLParameters from query texts, posted forms and SOAP envelopes,
// and visiting a body's parameters before it is parsed.

#include <algorithm>
#include <atomic>
#include <cstring>

#include "Sharewell/Base/Numerals.h"
#include "Sharewell/Base/TextCompare.h"
#include "WebReports/Base/Request/FormFields.h"
#include "WebReports/Base/Request/MultipartFormData.h"
#include "WebReports/Base/Request/SOAPRequestParser.h"
#include "WebReports/Base/Request/URLParameters.h"

namespace {

SOAPRequestContent ReadNoEnvelope(std::string_view) {
    SOAPRequestContent content;
    content.error = "The SOAP relevance interface is not available in this server.";
    return content;
}

std::atomic<SOAPRequestParser> installedParser{nullptr};

// Whether the text begins with the literal, ASCII case ignored.
bool StartsWithIgnoringCase(std::string_view text, std::string_view literal) {
    return text.size() >= literal.size() &&
           EqualsIgnoringCase(ConstData(text.substr(0, literal.size())), ConstData(literal));
}

bool IsHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// Form decoding ("+" a blank, "%" and two hexadecimal digits that byte, a
// "%" without them dropped) up to the first NUL byte it gives: a decoded
// name or value ends there. Hands each byte to put, which returns false to
// stop early.
template <typename Put>
void DecodeFormText(std::string_view raw, Put put) {
    for (std::size_t i = 0; i < raw.size(); ++i) {
        char c = raw[i];
        if (c == '%') {
            if (i + 2 >= raw.size() || !IsHexDigit(raw[i + 1]) || !IsHexDigit(raw[i + 2])) continue;
            c = static_cast<char>(HexDigitValue(raw[i + 1]) * 16 + HexDigitValue(raw[i + 2]));
            i += 2;
        } else if (c == '+') {
            c = ' ';
        }
        if (c == '\0' || !put(c)) return;
    }
}

bool NeedsDecoding(std::string_view raw) { return raw.find_first_of("%+") != std::string_view::npos; }

std::size_t DecodedSize(std::string_view raw) {
    if (!NeedsDecoding(raw)) return raw.size();
    std::size_t size = 0;
    DecodeFormText(raw, [&size](char) {
        ++size;
        return true;
    });
    return size;
}

std::string Decoded(std::string_view raw) {
    if (!NeedsDecoding(raw)) return std::string(raw);
    std::string decoded;
    decoded.reserve(DecodedSize(raw));
    DecodeFormText(raw, [&decoded](char c) {
        decoded.push_back(c);
        return true;
    });
    return decoded;
}

bool DecodesTo(std::string_view raw, std::string_view text) {
    if (!NeedsDecoding(raw)) return raw == text;
    std::size_t matched = 0;
    bool same = true;
    DecodeFormText(raw, [&](char c) {
        same = matched < text.size() && text[matched] == c;
        ++matched;
        return same;
    });
    return same && matched == text.size();
}

// The positions of one byte in a text, found by memchr: a body of
// megabytes is walked at the speed of the C library, in any build.
class ByteFinder {
public:
    ByteFinder(std::string_view text, char byte) : text_(text), byte_(byte) {}
    // The first position at or after from; the text's size when none.
    std::size_t From(std::size_t from) {
        if (found_ == kUnknown || found_ < from) {
            const void* at =
                from < text_.size() ? std::memchr(text_.data() + from, byte_, text_.size() - from) : nullptr;
            found_ =
                at == nullptr ? text_.size() : static_cast<std::size_t>(static_cast<const char*>(at) - text_.data());
        }
        return found_;
    }

private:
    static constexpr std::size_t kUnknown = std::string_view::npos;
    std::string_view text_;
    char byte_;
    std::size_t found_ = kUnknown;
};

// The part of a query text that is read: up to its first NUL byte.
// TooManyURLParameters for one of more than kMostQueryPairs pairs, before
// it is split.
std::string_view QueryTextToRead(std::string_view text) {
    const std::size_t nul = text.find('\0');
    if (nul != std::string_view::npos) text = text.substr(0, nul);
    std::size_t separators = 0;
    for (const char separator : {'&', ';'}) {
        ByteFinder find(text, separator);
        for (std::size_t at = find.From(0); at < text.size(); at = find.From(at + 1)) ++separators;
    }
    if (separators >= kMostQueryPairs) throw TooManyURLParameters();
    return text;
}

// The (name, value) pairs of a query text as they stand in it, not yet
// decoded: "&" and ";" separate pairs, the first "=" separates name and
// value; a name that meets a separator before any "=" is dropped, a
// separator after a value always ends a pair (even an empty one), and a
// last pair is kept when its name or value is not empty.
template <typename Visit>
void ForEachQueryPair(std::string_view text, Visit visit) {
    ByteFinder ampersand(text, '&');
    ByteFinder semicolon(text, ';');
    ByteFinder equals(text, '=');
    for (std::size_t start = 0; start <= text.size();) {
        const std::size_t end = std::min(ampersand.From(start), semicolon.From(start));
        const std::size_t equal = std::min(equals.From(start), end);
        const std::string_view name = text.substr(start, equal - start);
        const std::string_view value = equal < end ? text.substr(equal + 1, end - equal - 1) : std::string_view();
        if (end == text.size() ? !name.empty() || !value.empty() : equal < end) visit(name, value);
        start = end + 1;
    }
}

}  // namespace

TooManyURLParameters::TooManyURLParameters() : ExceptionPL("The request has too many parameters.") {}

void SetSOAPRequestParser(SOAPRequestParser parser) { installedParser = parser; }

SOAPRequestContent ParseSOAPRequest(std::string_view envelope) {
    const SOAPRequestParser parser = installedParser.load();
    return parser == nullptr ? ReadNoEnvelope(envelope) : parser(envelope);
}

bool LooksLikeSOAPEnvelope(std::string_view body) {
    return StartsWithIgnoringCase(body, "<SOAP-ENV") || StartsWithIgnoringCase(body, "<?xml");
}

void URLParameters::ParseQueryString(std::string_view text) {
    if (LooksLikeSOAPEnvelope(text)) {
        const SOAPRequestContent content = ParseSOAPRequest(text);
        if (content.readable) {
            AddValue("soapExpr", content.expression);
            AddValue("page", "EvaluateRelevanceSOAP");
            AddValue("Username", content.userName);
            AddValue("Password", content.password);
        } else {
            AddValue("soapExpr", "");
            AddValue("Username", "");
            AddValue("soapError", content.error);
        }
        return;
    }
    // Each value is decoded straight from the text into the one copy the
    // parameters keep.
    ForEachQueryPair(QueryTextToRead(text), [this](std::string_view name, std::string_view value) {
        AddValue(Decoded(name), Decoded(value));
    });
}

void URLParameters::ParseFormData(std::string_view body, std::string_view contentType) {
    const std::string boundary = FindFormDataBoundary(contentType);
    if (!boundary.empty()) {
        ParseMultipartBody(body, boundary);
        return;
    }
    Clear();
    ParseQueryString(body);
}

void URLParameters::ParseMultipartBody(std::string_view body, std::string_view boundary) {
    Clear();
    VisitFormDataParts(body, boundary, [this](const FormDataPartView& part) {
        if (part.hasFileName) AddValue("wr__filename", part.fileName);
        AddValue(part.name, std::string(part.value), part.contentType);
    });
}

bool FormField::NameIs(std::string_view name) const { return encoded_ ? DecodesTo(name_, name) : name_ == name; }

std::size_t FormField::NameSize() const { return encoded_ ? DecodedSize(name_) : name_.size(); }

std::size_t FormField::ValueSize() const { return encoded_ ? DecodedSize(value_) : value_.size(); }

std::string FormField::Value() const { return encoded_ ? Decoded(value_) : std::string(value_); }

void VisitFormFields(std::string_view body, std::string_view contentType,
                     const std::function<void(const FormField& field)>& visit) {
    const std::string boundary = FindFormDataBoundary(contentType);
    if (!boundary.empty()) {
        VisitFormDataParts(body, boundary, [&visit](const FormDataPartView& part) {
            if (part.hasFileName) visit(FormField::OfPart("wr__filename", part.fileName));
            visit(FormField::OfPart(part.name, part.value));
        });
        return;
    }
    if (LooksLikeSOAPEnvelope(body)) return;
    ForEachQueryPair(QueryTextToRead(body), [&visit](std::string_view name, std::string_view value) {
        visit(FormField::OfQueryText(name, value));
    });
}
