/*
 * Stores request parameters by name, each with one or more values, and turns them back into query
 * text. The Get methods read, the Take methods read and then remove, and the variants with a
 * fallback use it only when the name is absent. Reading a parameter as a single value throws when
 * it has several. The methods that add or erase entries also reset the cursor that NextParameter
 * advances, since it is an iterator into the same map. The builders at the end encode links and
 * swap an overlong query for a stored number.
 */
#include "WebReports/Base/Request/URLParameters.h"

#include <algorithm>

#include "Sharewell/Base/Numerals.h"
#include "Sharewell/Base/TextURL.h"
#include "Sharewell/Format/LocalizedTexts.h"
#include "Sharewell/Pipeline/URLCodec.h"

URLParameterNotFound::URLParameterNotFound() : ExceptionPL(LocalizeText("Parameter not found!")) {}

MoreThanOneURLValue::MoreThanOneURLValue()
    : ExceptionPL(LocalizeText("More than one value exists for a parameter when only one was expected.")) {}

LongURLStore::~LongURLStore() = default;

namespace {

// The static string outlives every call, which lets GetSingleValue return a reference even when
// there is no value to refer to.
const std::string& EmptyText() {
    static const std::string empty;
    return empty;
}

std::string EncodeUnreserved(std::string_view text) {
    return URLEncodeToString(ConstData(text), GetURLUnreservedCharacters());
}

}  // namespace

// ---- URLParameter ----

URLParameter URLParameter::WithValue(std::string name, std::string value) {
    URLParameter parameter(std::move(name));
    parameter.AddValue(std::move(value));
    return parameter;
}

URLParameter URLParameter::WithNumber(std::string name, std::int32_t number) {
    return WithValue(std::move(name), std::to_string(number));
}

// Removes every value equal to the text. The parameter itself stays, even with no values left, and
// then reads as empty.
void URLParameter::RemoveValue(std::string_view text) {
    values_.erase(std::remove(values_.begin(), values_.end(), text), values_.end());
}

const std::string& URLParameter::GetSingleValue() const {
    if (values_.empty()) return EmptyText();
    if (values_.size() > 1) throw MoreThanOneURLValue();
    return values_.front();
}

// Only an empty value and exactly "0" are false; "false" and "00" are both true.
bool URLParameter::GetBool() const {
    const std::string& value = GetSingleValue();
    return !value.empty() && value != "0";
}

std::int32_t URLParameter::GetInt() const { return ParseLeadingInteger(ConstData(GetSingleValue())); }

// Repeats the name for each value: a with values 1 and 2 gives "a=1&a=2". With no values the
// result is "a=", so it is never empty.
std::string URLParameter::ToQueryPart() const {
    const std::string name = EncodeUnreserved(name_);
    std::string text = name + "=";
    for (std::size_t i = 0; i < values_.size(); ++i) {
        if (i > 0) text += "&" + name + "=";
        text += EncodeUnreserved(values_[i]);
    }
    return text;
}

// ---- URLParameters ----

URLParameters& URLParameters::operator=(const URLParameters& other) {
    if (this != &other) {
        parameters_ = other.parameters_;
        host_ = other.host_;
    }
    // The cursor is not copied: the other object's would point into the other map, and this one's
    // old position went with the replaced entries.
    ResetCursor();
    return *this;
}

// Gives null for an absent name, which lets callers choose between throwing and a fallback. The
// pointer must not be used once the entry is removed.
const URLParameter* URLParameters::Find(std::string_view name) const {
    const auto found = parameters_.find(name);
    return found == parameters_.end() ? nullptr : &found->second;
}

bool URLParameters::HasParameter(std::string_view name) const { return Find(name) != nullptr; }

URLParameter& URLParameters::GetParameter(std::string_view name) {
    const auto found = parameters_.find(name);
    if (found == parameters_.end()) throw URLParameterNotFound();
    return found->second;
}

const URLParameter& URLParameters::GetParameter(std::string_view name) const {
    const URLParameter* parameter = Find(name);
    if (parameter == nullptr) throw URLParameterNotFound();
    return *parameter;
}

const std::string& URLParameters::GetValue(std::string_view name) const { return GetParameter(name).GetSingleValue(); }

std::string URLParameters::GetValueOrEmpty(std::string_view name) const {
    const URLParameter* parameter = Find(name);
    // Only absence gives the empty text; a parameter with several values still throws.
    return parameter == nullptr ? std::string() : parameter->GetSingleValue();
}

std::int32_t URLParameters::GetInt(std::string_view name) const { return GetParameter(name).GetInt(); }

std::int32_t URLParameters::GetIntOrDefault(std::string_view name, std::int32_t fallback) const {
    const URLParameter* parameter = Find(name);
    return parameter == nullptr ? fallback : parameter->GetInt();
}

bool URLParameters::GetBool(std::string_view name) const { return GetParameter(name).GetBool(); }

bool URLParameters::GetBoolOrDefault(std::string_view name, bool fallback) const {
    const URLParameter* parameter = Find(name);
    return parameter == nullptr ? fallback : parameter->GetBool();
}

std::string URLParameters::TakeValue(std::string_view name) {
    // This has to be a copy, because GetValue returns a reference into the entry that Remove
    // destroys. If GetValue throws, the parameter is still there.
    std::string value = GetValue(name);
    Remove(name);
    return value;
}

std::string URLParameters::TakeValueOrEmpty(std::string_view name) {
    if (!HasParameter(name)) return std::string();
    return TakeValue(name);
}

std::int32_t URLParameters::TakeInt(std::string_view name) {
    const std::int32_t value = GetInt(name);
    Remove(name);
    return value;
}

std::int32_t URLParameters::TakeIntOrDefault(std::string_view name, std::int32_t fallback) {
    if (!HasParameter(name)) return fallback;
    return TakeInt(name);
}

bool URLParameters::TakeBoolOrDefault(std::string_view name, bool fallback) {
    if (!HasParameter(name)) return fallback;
    const bool value = GetBool(name);
    Remove(name);
    return value;
}

URLParameter URLParameters::TakeParameter(std::string_view name) {
    // Copies the parameter with all its values, so several values do not throw here as they do in
    // TakeValue.
    URLParameter parameter = GetParameter(name);
    Remove(name);
    return parameter;
}

std::string URLParameters::TakeQueryPart(std::string_view name) {
    const URLParameter* parameter = Find(name);
    if (parameter == nullptr) return std::string();
    // The text is built before Remove, which leaves the pointer dangling.
    std::string part = parameter->ToQueryPart();
    Remove(name);
    return part;
}

// Drops each parameter whose name contains "password" anywhere, ASCII case ignored, so
// "OldPassWord2" goes as well.
void URLParameters::RemovePasswordParameters() {
    for (auto entry = parameters_.begin(); entry != parameters_.end();) {
        std::string lower = entry->first;
        for (char& c : lower) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
        if (lower.find("password") == std::string::npos) {
            ++entry;
            continue;
        }
        // erase returns the entry after the removed one, so the loop steps forward itself only for
        // entries it keeps.
        entry = parameters_.erase(entry);
    }
    ResetCursor();
}

// Returns whether the name was there; when it was not, the cursor keeps its place.
bool URLParameters::Remove(std::string_view name) {
    const auto found = parameters_.find(name);
    if (found == parameters_.end()) return false;
    parameters_.erase(found);
    ResetCursor();
    return true;
}

void URLParameters::Clear() {
    parameters_.clear();
    ResetCursor();
}

// Adds to the values already under the name rather than replacing them.
void URLParameters::AddValue(const std::string& name, std::string value, const std::string& contentType) {
    auto found = parameters_.find(name);
    if (found == parameters_.end()) {
        URLParameter parameter(name);
        parameter.AddValue(std::move(value));
        parameter.SetContentType(contentType);
        parameters_.emplace(name, std::move(parameter));
    } else {
        found->second.AddValue(std::move(value));
        // An empty content type does not wipe out one set by an earlier value.
        if (!contentType.empty()) found->second.SetContentType(contentType);
    }
    ResetCursor();
}

void URLParameters::AddParameter(const URLParameter& parameter) {
    auto found = parameters_.find(parameter.GetName());
    if (found == parameters_.end()) {
        parameters_.emplace(parameter.GetName(), parameter);
    } else {
        // Only the values are merged; the entry already there keeps its own content type.
        for (const std::string& value : parameter.GetValues()) found->second.AddValue(value);
    }
    ResetCursor();
}

// The cursor must stand on an entry, as no end check is made here. Adding or removing parameters
// during a walk resets it.
URLParameter& URLParameters::NextParameter() {
    URLParameter& parameter = cursor_->second;
    ++cursor_;
    return parameter;
}

std::string URLParameters::ToQueryString() const {
    std::string text;
    for (const auto& [name, parameter] : parameters_) {
        // Each part holds at least "=", so the text is empty only before the first parameter.
        if (!text.empty()) text += '&';
        text += parameter.ToQueryPart();
    }
    return text;
}

// ---- Builders ----

std::string BuildQueryPair(std::string_view name, std::string_view value) {
    static const CharacterSet identifierAndDash = CharacterSet(IdentifierCharacterSet()).Add('-');
    return URLEncodeToString(ConstData(name), identifierAndDash) + "=" +
           URLEncodeToString(ConstData(value), identifierAndDash);
}

// A query of exactly kLongestLinkQuery bytes still goes into the link whole. A longer one is
// handed to the store and the link carries only the number it returns: 7 gives "urlID=7".
std::string BuildURLQuery(const URLParameters& parameters, LongURLStore& store) {
    std::string query = parameters.ToQueryString();
    if (query.size() <= kLongestLinkQuery) return query;
    return "urlID=" + std::to_string(store.StoreLongURL(query));
}
