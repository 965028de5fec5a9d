#include "WebReports/Base/Request/MultipartFormData.h"

#include "Sharewell/Base/TextCompare.h"

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view TrimBlanks(std::string_view text) {
    while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && (IsBlank(text.back()) || text.back() == '\r')) text.remove_suffix(1);
    return text;
}

// The parameters after the first ";" of a header value: name=value pairs
// whose value is a token or a double-quoted string, taken as it stands
// between the quotes (browsers send file names that way, backslashes of
// Windows paths included).
std::vector<std::pair<std::string, std::string>> ReadHeaderParameters(std::string_view value) {
    std::vector<std::pair<std::string, std::string>> parameters;
    std::size_t i = value.find(';');
    while (i != std::string_view::npos && i < value.size()) {
        ++i;  // past ";"
        while (i < value.size() && IsBlank(value[i])) ++i;
        const std::size_t equals = value.find('=', i);
        if (equals == std::string_view::npos) break;
        const std::string name(TrimBlanks(value.substr(i, equals - i)));
        std::size_t j = equals + 1;
        while (j < value.size() && IsBlank(value[j])) ++j;
        std::string parameterValue;
        if (j < value.size() && value[j] == '"') {
            const std::size_t close = value.find('"', j + 1);
            if (close == std::string_view::npos) break;  // an unclosed quote ends the list
            parameterValue = std::string(value.substr(j + 1, close - j - 1));
            i = value.find(';', close + 1);
        } else {
            const std::size_t end = value.find(';', j);
            parameterValue = std::string(TrimBlanks(value.substr(j, end == std::string_view::npos ? end : end - j)));
            i = end;
        }
        parameters.emplace_back(name, std::move(parameterValue));
    }
    return parameters;
}

const std::string* FindParameter(const std::vector<std::pair<std::string, std::string>>& parameters,
                                 std::string_view name) {
    for (const auto& [key, value] : parameters) {
        if (EqualsIgnoringCase(ConstData(key), ConstData(name))) return &value;
    }
    return nullptr;
}

// Fills the part's name, file name and content type from its header block.
void ReadPartHeaders(std::string_view headers, std::string_view lineEnd, FormDataPartView& part) {
    std::size_t start = 0;
    while (start < headers.size()) {
        std::size_t end = headers.find(lineEnd, start);
        if (end == std::string_view::npos) end = headers.size();
        const std::string_view line = headers.substr(start, end - start);
        start = end + lineEnd.size();
        const std::size_t colon = line.find(':');
        if (colon == std::string_view::npos) continue;
        const std::string_view name = TrimBlanks(line.substr(0, colon));
        const std::string_view value = TrimBlanks(line.substr(colon + 1));
        if (EqualsIgnoringCase(ConstData(name), ConstData("Content-Disposition"))) {
            const auto parameters = ReadHeaderParameters(value);
            if (const std::string* partName = FindParameter(parameters, "name")) part.name = *partName;
            if (const std::string* fileName = FindParameter(parameters, "filename")) {
                part.hasFileName = true;
                part.fileName = *fileName;
            }
        } else if (EqualsIgnoringCase(ConstData(name), ConstData("Content-Type"))) {
            part.contentType = std::string(value);
        }
    }
}

// Whether a delimiter that ends at the position is a delimiter line: "--"
// (the closing one) or blanks and a line end follow it.
bool EndsDelimiterLine(std::string_view body, std::size_t position, std::string_view lineEnd) {
    if (body.substr(position, 2) == "--") return true;
    while (position < body.size() && IsBlank(body[position])) ++position;
    return body.substr(position, lineEnd.size()) == lineEnd;
}

// The next delimiter line at or after the position, as the offset of the
// line end before it.
std::size_t FindDelimiterLine(std::string_view body, std::size_t from, std::string_view nextDelimiter,
                              std::string_view lineEnd) {
    for (std::size_t found = body.find(nextDelimiter, from); found != std::string_view::npos;
         found = body.find(nextDelimiter, found + 1)) {
        if (EndsDelimiterLine(body, found + nextDelimiter.size(), lineEnd)) return found;
    }
    return std::string_view::npos;
}

}  // namespace

std::string FindFormDataBoundary(std::string_view contentType) {
    const std::size_t semicolon = contentType.find(';');
    const std::string_view mediaType = TrimBlanks(contentType.substr(0, semicolon));
    if (!EqualsIgnoringCase(ConstData(mediaType), ConstData("multipart/form-data"))) return std::string();
    const auto parameters = ReadHeaderParameters(contentType);
    const std::string* boundary = FindParameter(parameters, "boundary");
    return boundary == nullptr ? std::string() : *boundary;
}

std::vector<FormDataPart> ReadFormDataParts(std::string_view body, std::string_view boundary) {
    std::vector<FormDataPart> parts;
    VisitFormDataParts(body, boundary, [&parts](const FormDataPartView& part) {
        parts.push_back({part.name, part.hasFileName, part.fileName, part.contentType, std::string(part.value)});
    });
    return parts;
}

void VisitFormDataParts(std::string_view body, std::string_view boundary,
                        const std::function<void(const FormDataPartView& part)>& visit) {
    if (boundary.empty()) return;
    const std::string delimiter = "--" + std::string(boundary);

    // The first delimiter starts the body or a line; what stands before it is
    // preamble.
    std::size_t position = std::string_view::npos;
    if (body.substr(0, delimiter.size()) == delimiter) {
        position = 0;
    } else {
        const std::size_t found = body.find("\n" + delimiter);
        if (found != std::string_view::npos) position = found + 1;
    }
    if (position == std::string_view::npos) return;

    // The line end of the first delimiter line decides the body's line ends.
    std::size_t after = position + delimiter.size();
    const std::size_t firstLineEnd = body.find('\n', after);
    if (firstLineEnd == std::string_view::npos) return;
    const std::string_view lineEnd = firstLineEnd > 0 && body[firstLineEnd - 1] == '\r' ? "\r\n" : "\n";
    const std::string nextDelimiter = std::string(lineEnd) + delimiter;
    const std::string headerEnd = std::string(lineEnd) + std::string(lineEnd);

    while (true) {
        // After a delimiter: "--" closes the body; otherwise blanks and a line end.
        if (body.substr(after, 2) == "--") break;
        std::size_t lineStart = after;
        while (lineStart < body.size() && IsBlank(body[lineStart])) ++lineStart;
        if (body.substr(lineStart, lineEnd.size()) != lineEnd) break;  // not a delimiter line after all
        const std::size_t headersStart = lineStart + lineEnd.size();

        FormDataPartView part;
        std::size_t contentStart;
        if (body.substr(headersStart, lineEnd.size()) == lineEnd) {
            contentStart = headersStart + lineEnd.size();  // a part without headers
        } else {
            const std::size_t headersEnd = body.find(headerEnd, headersStart);
            if (headersEnd == std::string_view::npos) break;
            ReadPartHeaders(body.substr(headersStart, headersEnd - headersStart), lineEnd, part);
            contentStart = headersEnd + headerEnd.size();
        }
        const std::size_t contentEnd = FindDelimiterLine(body, contentStart, nextDelimiter, lineEnd);
        if (contentEnd == std::string_view::npos) break;  // cut off before its delimiter
        part.value = body.substr(contentStart, contentEnd - contentStart);
        visit(part);
        after = contentEnd + nextDelimiter.size();
    }
}
