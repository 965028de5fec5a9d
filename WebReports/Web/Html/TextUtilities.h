#pragma once
// Small text helpers of the pages: shortening a long text around its last
// part, keeping only letters, digits and chosen bytes, and reading HTML text
// as tags and text runs.

#include <cstddef>
#include <string>
#include <string_view>

// The text when it has at most maxLength bytes; otherwise exactly maxLength
// bytes: its beginning, "..." and its last part from the last " - ", "(",
// "[" or ":" (tried in that order) when that leaves at least minHead bytes
// of the beginning, else its beginning and end around "..." in the middle.
// Bytes, so a multi-byte character may be cut.
std::string ShortenText(std::string_view text, std::size_t maxLength, std::size_t minHead);

// The text with each line break (LF, CR LF or CR) as "<br />" and a line
// feed: typed text that is shown as it was typed, once it is escaped.
std::string LineBreaksAsHTML(std::string_view text);

// Reads a text from the front: a tag is everything from "<" up to and
// including the next ">" (or to the end); a text run everything up to the
// next "<". Tags are neither checked nor decoded.
class HTMLTagReader {
public:
    explicit HTMLTagReader(std::string text) : text_(std::move(text)) {}
    bool AtEnd() const { return cursor_ >= text_.size(); }
    // The next tag or text run; "" at the end.
    std::string NextToken();

private:
    std::string text_;
    std::size_t cursor_ = 0;
};
