#pragma once
// FileLocation: a file-system path held as one owned text. Both "\" and "/"
// separate folders in the text; joins add "\". The system sees the path with
// every "\" turned into "/" (GetSystemPath), so a name cannot hold a "\".
//
// Unlike the platform this program came from, the file system tells letter
// case apart: comparisons of locations ignore ASCII case, lookups do not.

#include <compare>
#include <string>

#include "Sharewell/Base/ConstData.h"

class FileLocation {
public:
    FileLocation() = default;
    // The text up to its first NUL; null gives the empty location.
    FileLocation(const char* text) : text_(text ? text : "") {}  // NOLINT: texts convert freely
    FileLocation(std::string text) : text_(std::move(text)) {}   // NOLINT
    explicit FileLocation(ConstData text) : text_(text.begin, text.size()) {}

    static FileLocation FileLocationEmpty() { return FileLocation(); }

    // The location of a name inside a directory: trailing "\" and "/" of the
    // name are trimmed, and the two are joined with "\" when both are
    // non-empty; otherwise the non-empty one (or nothing) is the result.
    static FileLocation FileLocationJoin(const FileLocation& directory, const char* name);
    static FileLocation FileLocationJoin(const FileLocation& directory, ConstData name);
    static FileLocation FileLocationJoinRange(const FileLocation& directory, ConstData name);

    // The path text; "" for the empty location.
    const char* GetText() const { return text_.c_str(); }
    const std::string& str() const { return text_; }
    void AssignText(const char* text) { text_ = text ? text : ""; }
    bool IsEmpty() const { return text_.empty(); }

    // The text after the last "\" or "/"; empty when there is no separator.
    std::string GetLeafName() const;
    // The text before the last "\" or "/"; empty when there is no separator.
    // A path whose only separator leads it ("/name") gives the root itself
    // ("/"), which is where such a name lives on this system.
    FileLocation GetDirectory() const;
    FileLocation GetParent() const { return GetDirectory(); }

    // The text handed to the system: every "\" becomes "/".
    std::string GetSystemPath() const;

    // Comparisons of the path texts without regard to ASCII case.
    static bool EqualsIgnoringCase(const FileLocation& a, const FileLocation& b);
    static bool Differs(const FileLocation& a, const FileLocation& b) { return !EqualsIgnoringCase(a, b); }
    friend bool operator==(const FileLocation& a, const FileLocation& b) { return EqualsIgnoringCase(a, b); }
    friend std::weak_ordering operator<=>(const FileLocation& a, const FileLocation& b);

private:
    std::string text_;
};

// True for "\" and "/".
constexpr bool IsPathSeparator(char c) { return c == '\\' || c == '/'; }
