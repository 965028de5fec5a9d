#pragma once
// Reading multipart/form-data bodies (the upload of report files).
//
// A part's value is every byte between the blank line after its headers and
// the line end before the next delimiter, carriage returns and blank lines
// included. Only parts that a delimiter closes are taken: a body that ends
// inside a part (a broken or cut-off upload) gives none of that part's bytes.
// Boundaries may be given quoted in the Content-Type. Line ends are CR LF;
// a body whose first delimiter line ends in a bare LF is read with LF line ends.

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

// The boundary of a Content-Type of the media type multipart/form-data
// (ASCII case ignored), unquoted; "" when it is another type or has none.
std::string FindFormDataBoundary(std::string_view contentType);

// The complete parts of the body, in order.
std::vector<FormDataPart> ReadFormDataParts(std::string_view body, std::string_view boundary);
