#pragma once
// Override tables read from text: one entry a line. CR and LF each end a
// line (so CR LF ends a line and an empty one); the last line needs no line
// end. A line with a tab gives the entry whose key is the text before its
// first tab and whose translation is the text after its last tab (what lies
// between is ignored). A line without a tab, or that begins with one, gives
// no entry. Bytes are kept as they are: keys match message texts byte for byte.

#include <string>
#include <string_view>
#include <vector>

#include "Sharewell/Files/FileLocation.h"
#include "Sharewell/Format/FormatOverrides.h"

class FormatOverrideText : public FormatOverrideTable {
public:
    explicit FormatOverrideText(std::string text);
    ~FormatOverrideText() override;

    // For a key given on several lines, the first of those lines.
    const std::string* Find(std::string_view key) const noexcept override;

    std::size_t GetEntryCount() const { return entries_.size(); }

private:
    struct Entry {
        std::string key;
        std::string translation;
    };
    std::vector<Entry> entries_;  // sorted by key, lines in file order within a key
};

// The table of an override file, read whole when it is built; the errors of
// opening or reading the file (the FileIOError family) pass to the caller.
class FormatOverrideFile : public FormatOverrideText {
public:
    explicit FormatOverrideFile(const FileLocation& location);
};
