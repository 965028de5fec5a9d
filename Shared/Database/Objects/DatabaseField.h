#pragma once
// One field row of a site object: a name, a number that tells rows of one
// name apart (0 for single fields) and the contents, arbitrary bytes; text
// values are stored as UTF-8.

#include <cstddef>
#include <cstdint>
#include <string>

#include "Sharewell/Base/ConstData.h"

class DatabaseField {
public:
    DatabaseField() = default;
    DatabaseField(std::string name, std::uint32_t number, ConstData contents)
        : Number(number), Name(std::move(name)), Contents(contents.ToString()) {}
    // The contents are the bytes of a NUL-terminated text without its
    // terminator; no text gives empty contents.
    DatabaseField(std::string name, std::uint32_t number, const char* text)
        : Number(number), Name(std::move(name)), Contents(text ? text : "") {}

    std::string GetName() const { return Name; }
    std::uint32_t GetNumber() const { return Number; }
    ConstData GetContents() const { return ConstData(Contents); }

    // The contents read as UTF-8 and converted to the process's ANSI code
    // page, ending at the first NUL; empty contents give "".
    std::string GetText() const;

    // Names compared ignoring ASCII case, then numbers as unsigned values:
    // negative, zero or positive.
    static int Compare(const DatabaseField& a, const DatabaseField& b);
    static bool IsLessThan(const DatabaseField& a, const DatabaseField& b) { return Compare(a, b) < 0; }

    // An estimate of the heap bytes the row holds (memory logging only).
    std::size_t GetMemoryUsage() const;

    bool operator==(const DatabaseField&) const = default;

    std::uint32_t Number = 0;
    std::string Name;
    std::string Contents;
};

// The estimate of one text's heap use that the memory reports add up: 0 for
// an empty text, else its allocated length plus 17.
std::size_t EstimateTextMemory(const std::string& text);
