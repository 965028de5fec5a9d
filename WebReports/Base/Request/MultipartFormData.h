#pragma once
// Reading multipart/form-data bodies (the upload of report files).
//
// A part's value is every byte between the blank line after its headers and
// the line end before the next delimiter, carriage returns and blank lines
// included. Only parts that a delimiter closes are taken: a body that ends
// inside a part (a broken or cut-off upload) gives none of that part's bytes.
// Boundaries may be given quoted in the Content-Type. Line ends are CR LF;
// a body whose first delimiter line ends in a bare LF is read with LF line ends.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

struct FormDataPart {
    std::string name;
    bool hasFileName = false;
    std::string fileName;     // as sent
    std::string contentType;  // "" when the part has none
    std::string value;
};

// A part as it stands in the body: its headers read, its value the bytes of
// the body itself (valid while the body is).
struct FormDataPartView {
    std::string name;
    bool hasFileName = false;
    std::string fileName;
    std::string contentType;
    std::string_view value;
};

// The boundary of a Content-Type of the media type multipart/form-data
// (ASCII case ignored), unquoted; "" when it is another type or has none.
std::string FindFormDataBoundary(std::string_view contentType);

// The complete parts of the body, in order.
std::vector<FormDataPart> ReadFormDataParts(std::string_view body, std::string_view boundary);
// The same parts, each handed over as it is found, without copying a value:
// for the checks made before a body is parsed and for parsing it with one
// copy of each value.
void VisitFormDataParts(std::string_view body, std::string_view boundary,
                        const std::function<void(const FormDataPartView& part)>& visit);
