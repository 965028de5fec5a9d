#pragma once
// The parameters of one web-reports request: each name with its values in
// order of arrival, kept in byte order of the names, with the accessors that
// the pages read them through and the builders that turn them back into query
// text for links and forms.
//
// Names are compared byte for byte and case-sensitively. Every insertion and
// removal puts the iteration cursor back at the first entry; callers iterate
// with ResetCursor, then NextParameter while AtEnd is false.

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "Sharewell/Base/Exceptions.h"

// A parameter that a page needs is missing ("Parameter not found!").
class URLParameterNotFound : public ExceptionPL {
public:
    URLParameterNotFound();
};

// A single value was asked for and the parameter has two or more.
class MoreThanOneURLValue : public ExceptionPL {
public:
    MoreThanOneURLValue();
};

// A query text with more pairs than kMostQueryPairs: each pair costs far
// more memory than its bytes, so such a text is refused before it is split.
inline constexpr std::size_t kMostQueryPairs = 100000;
class TooManyURLParameters : public ExceptionPL {
public:
    TooManyURLParameters();
};

class URLParameter {
public:
    explicit URLParameter(std::string name = std::string()) : name_(std::move(name)) {}
    static URLParameter WithValue(std::string name, std::string value);
    // The number in signed decimal.
    static URLParameter WithNumber(std::string name, std::int32_t number);

    const std::string& GetName() const { return name_; }
    const std::vector<std::string>& GetValues() const { return values_; }
    void AddValue(std::string value) { values_.push_back(std::move(value)); }
    // Removes every value equal to the text; the others keep their order.
    void RemoveValue(std::string_view text);
    void SetContentType(std::string contentType) { contentType_ = std::move(contentType); }
    const std::string& GetContentType() const { return contentType_; }

    // The one value; "" without values; MoreThanOneURLValue with two or more.
    const std::string& GetSingleValue() const;
    // The single value as a flag: false for "" and "0", true for anything else.
    bool GetBool() const;
    // The single value read as atoi reads it (0 without digits).
    std::int32_t GetInt() const;
    // name=value, with "&name=value" for every further value; names and values
    // percent-encoded under the URL unreserved characters.
    std::string ToQueryPart() const;

private:
    std::string name_;
    std::vector<std::string> values_;
    std::string contentType_;  // of the multipart part that delivered the value
};

class URLParameters {
public:
    using Map = std::map<std::string, URLParameter, std::less<>>;

    bool HasParameter(std::string_view name) const;
    // URLParameterNotFound when absent.
    URLParameter& GetParameter(std::string_view name);
    const URLParameter& GetParameter(std::string_view name) const;
    const std::string& GetValue(std::string_view name) const;
    std::string GetValueOrEmpty(std::string_view name) const;
    std::int32_t GetInt(std::string_view name) const;
    std::int32_t GetIntOrDefault(std::string_view name, std::int32_t fallback) const;
    bool GetBool(std::string_view name) const;
    bool GetBoolOrDefault(std::string_view name, bool fallback) const;

    // The Take forms read as the Get forms and then remove the entry; when the
    // entry has two or more values they throw and leave it in place.
    std::string TakeValue(std::string_view name);
    std::string TakeValueOrEmpty(std::string_view name);
    std::int32_t TakeInt(std::string_view name);
    std::int32_t TakeIntOrDefault(std::string_view name, std::int32_t fallback);
    bool TakeBoolOrDefault(std::string_view name, bool fallback);
    URLParameter TakeParameter(std::string_view name);
    // ToQueryPart of the entry, then removes it; "" when absent.
    std::string TakeQueryPart(std::string_view name);

    // Removes the entry; whether it existed.
    bool Remove(std::string_view name);
    bool Erase(std::string_view name) { return Remove(name); }
    // Removes every entry.
    void Clear();
    // A login posted with a page's parameters ("Username", "Password") never
    // travels on in a link, a form or a redirect.
    static bool IsLoginParameter(std::string_view name) { return name == "Username" || name == "Password"; }
    void RemoveLoginParameters() {
        Remove("Username");
        Remove("Password");
    }
    // Removes every parameter whose name holds "password" in any case (a
    // database's or a mail login's among them), as the parameter log does.
    void RemovePasswordParameters();

    // Appends the value to the entry of the name, creating it with the content
    // type; a non-empty content type replaces the entry's, an empty one leaves it.
    void AddValue(const std::string& name, std::string value, const std::string& contentType = std::string());
    // Inserts a copy, or appends its values to the entry of the same name
    // (whose content type stays).
    void AddParameter(const URLParameter& parameter);

    URLParameter& NextParameter();
    void ResetCursor() { cursor_ = parameters_.begin(); }
    bool AtEnd() const { return cursor_ == parameters_.end(); }

    // Every entry's ToQueryPart in name order, joined by "&"; "" when empty.
    std::string ToQueryString() const;

    // Adds the parameters of a query text, or of a SOAP envelope, to those
    // present (RequestBody.cpp); TooManyURLParameters for a text of more
    // than kMostQueryPairs pairs.
    void ParseQueryString(std::string_view text);
    void ParseQueryText(std::string_view text) { ParseQueryString(text); }
    // Removes every parameter, then reads the body as multipart form data
    // when the content type says so, else as query text.
    void ParseFormData(std::string_view body, std::string_view contentType);
    // Removes every parameter, then adds the values of each complete part of
    // a multipart/form-data body (MultipartFormData.h).
    void ParseMultipartBody(std::string_view body, std::string_view boundary);

    const Map& GetAll() const { return parameters_; }
    std::size_t Count() const { return parameters_.size(); }

    // The request's Host header, carried with the parameters.
    const std::string& GetHost() const { return host_; }
    void SetHost(std::string host) { host_ = std::move(host); }

    URLParameters() = default;
    URLParameters(const URLParameters& other) : parameters_(other.parameters_), host_(other.host_) { ResetCursor(); }
    URLParameters& operator=(const URLParameters& other);

private:
    const URLParameter* Find(std::string_view name) const;

    Map parameters_;
    Map::iterator cursor_ = parameters_.end();
    std::string host_;
};

// Where BuildURLQuery keeps query texts that are too long for a link: it
// hands back a number that the request entry turns into the text again.
class LongURLStore {
public:
    virtual ~LongURLStore();
    virtual std::int32_t StoreLongURL(const std::string& queryText) = 0;
};

// The longest query text that BuildURLQuery puts into a link itself.
inline constexpr std::size_t kLongestLinkQuery = 2000;

// The encoded name, "=" and the encoded value, both under letters, digits,
// "_" and "-".
std::string BuildQueryPair(std::string_view name, std::string_view value);
// ToQueryString of the parameters, or "urlID=" and the number the store gives
// for it when it is longer than kLongestLinkQuery bytes.
std::string BuildURLQuery(const URLParameters& parameters, LongURLStore& store);
