#pragma once
// The parameters of a posted body as they stand in it, for the checks made
// before the body is parsed (a request's sizes): nothing of a name or value
// is decoded or copied but what a check asks for.

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

class FormField {
public:
    // A pair of a query text (form-decoded when read) or a multipart part
    // (its bytes as they stand). Both views must outlive the field.
    static FormField OfQueryText(std::string_view name, std::string_view value) { return {name, value, true}; }
    static FormField OfPart(std::string_view name, std::string_view value) { return {name, value, false}; }

    // As URLParameters would hold them: decoded, each up to its first NUL byte.
    bool NameIs(std::string_view name) const;
    std::size_t NameSize() const;
    std::size_t ValueSize() const;
    std::string Value() const;

private:
    FormField(std::string_view name, std::string_view value, bool encoded)
        : name_(name), value_(value), encoded_(encoded) {}

    std::string_view name_;
    std::string_view value_;
    bool encoded_;
};

// Each parameter that URLParameters::ParseFormData adds for the body, in
// order (a multipart file's "wr__filename" before the file); none for a SOAP
// envelope. TooManyURLParameters as ParseQueryString raises it.
void VisitFormFields(std::string_view body, std::string_view contentType,
                     const std::function<void(const FormField& field)>& visit);
