// Filling URLParameters from query texts, posted forms and SOAP envelopes,
// and visiting a body's parameters before it is parsed.

#include <atomic>

#include "Sharewell/Base/Numerals.h"
#include "Sharewell/Base/TextCompare.h"
#include "WebReports/Request/FormFields.h"
#include "WebReports/Request/MultipartFormData.h"
#include "WebReports/Request/SOAPRequestParser.h"
#include "WebReports/Request/URLParameters.h"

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

// The part of a query text that is read: up to its first NUL byte.
// TooManyURLParameters for one of more than kMostQueryPairs pairs, before
// it is split.
std::string_view QueryTextToRead(std::string_view text) {
    const std::size_t nul = text.find('\0');
    if (nul != std::string_view::npos) text = text.substr(0, nul);
    std::size_t separators = 0;
    for (const char c : text) separators += c == '&' || c == ';' ? 1 : 0;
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
    constexpr std::size_t kNone = std::string_view::npos;
    std::size_t start = 0;
    std::size_t equals = kNone;
    for (std::size_t i = 0; i <= text.size(); ++i) {
        const bool end = i == text.size();
        if (!end && text[i] != '&' && text[i] != ';') {
            if (text[i] == '=' && equals == kNone) equals = i;
            continue;
        }
        const std::string_view name = text.substr(start, (equals == kNone ? i : equals) - start);
        const std::string_view value = equals == kNone ? std::string_view() : text.substr(equals + 1, i - equals - 1);
        if (end ? !name.empty() || !value.empty() : equals != kNone) visit(name, value);
        start = i + 1;
        equals = kNone;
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
