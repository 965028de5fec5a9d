#pragma once
// The "/"-separated segments of a URL path, and comparison of URL texts
// that treats a "%" escape like the byte it stands for.

#include <string>

#include "Sharewell/Base/ConstData.h"

class URLInfo;

// One path segment: its name up to the first ";", and the parameters after it.
class URLPathSegment {
public:
    URLPathSegment() = default;
    explicit URLPathSegment(ConstData text);

    ConstData GetText() const { return text_; }
    ConstData GetName() const { return name_; }
    bool HasParameters() const { return hasParameters_; }
    // The text after the first ";" (further ";" included); empty when none.
    ConstData GetParameters() const { return parameters_; }

    // Names equal by URLTextEqual, parameters equal byte for byte.
    bool Equals(const URLPathSegment& other) const;
    friend bool operator==(const URLPathSegment& a, const URLPathSegment& b) { return a.Equals(b); }

private:
    ConstData text_;
    ConstData name_;
    ConstData parameters_;
    bool hasParameters_ = false;
};

// Walks the segments of a path. A leading "/" marks the path absolute and
// starts no segment, so "/a/b" has the segments "a" and "b", "/" has one
// empty segment, "a//b/" has "a", "", "b" and "", and the empty path has
// none. The iterator refers to the path text, which must outlive it.
class URLPathIterator {
public:
    // At the first segment of a path; at the end when it has none.
    explicit URLPathIterator(ConstData path);
    explicit URLPathIterator(const char* path) : URLPathIterator(ConstData(path)) {}
    explicit URLPathIterator(std::string&&) = delete;  // would point into a dead text
    // Over the path of a URL; at the end when the URL has no path.
    explicit URLPathIterator(const URLInfo& url);

    // At the last segment instead of the first.
    static URLPathIterator URLPathIteratorAtLast(ConstData path);
    static URLPathIterator URLPathIteratorAtLast(const URLInfo& url);

    // True when the iterator stands on no segment: the path has none, or
    // Next or Previous walked off an end.
    bool AtEnd() const { return atEnd_; }

    // The current segment (empty at the end).
    ConstData GetSegment() const { return atEnd_ ? ConstData() : ConstData(segmentBegin_, segmentEnd_); }
    URLPathSegment GetPathSegment() const { return URLPathSegment(GetSegment()); }

    // True when the current segment is the first or the last of the path.
    bool IsFirst() const { return !atEnd_ && segmentBegin_ == areaBegin_; }
    bool IsLast() const { return !atEnd_ && segmentEnd_ == areaEnd_; }

    // To the following or the preceding segment; past either end the
    // iterator is at its end and stays there.
    void Next();
    void Previous();

    // True when both stand on segments equal as URLPathSegments, or both
    // are at their ends.
    bool Equals(const URLPathIterator& other) const;
    // True when the current segment equals the text as a URLPathSegment.
    bool Equals(ConstData segment) const;

private:
    URLPathIterator(ConstData path, bool atLast);

    const char* areaBegin_ = nullptr;  // after the leading "/"
    const char* areaEnd_ = nullptr;
    const char* segmentBegin_ = nullptr;
    const char* segmentEnd_ = nullptr;
    bool atEnd_ = true;
};
