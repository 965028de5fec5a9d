#include "Sharewell/URL/URLPath.h"

#include <algorithm>

#include "Sharewell/URL/URLInfo.h"
#include "Sharewell/URL/URLPathInternal.h"

namespace {

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Reads the byte at p, decoding a "%" escape, and moves p past it.
unsigned char ReadURLByte(const char*& p, const char* end) {
    if (*p == '%' && end - p >= 3 && HexValue(p[1]) >= 0 && HexValue(p[2]) >= 0) {
        const auto byte = static_cast<unsigned char>(HexValue(p[1]) * 16 + HexValue(p[2]));
        p += 3;
        return byte;
    }
    return static_cast<unsigned char>(*p++);
}

ConstData PathOf(const URLInfo& url) { return url.HasPath() ? url.GetPath() : ConstData(); }

}  // namespace

bool URLTextEqual(ConstData a, ConstData b) {
    const char* p = a.begin;
    const char* q = b.begin;
    while (p != a.end && q != b.end) {
        if (ReadURLByte(p, a.end) != ReadURLByte(q, b.end)) return false;
    }
    return p == a.end && q == b.end;
}

URLPathSegment::URLPathSegment(ConstData text) : text_(text), name_(text) {
    const char* semicolon = std::find(text.begin, text.end, ';');
    if (semicolon != text.end) {
        name_ = ConstData(text.begin, semicolon);
        parameters_ = ConstData(semicolon + 1, text.end);
        hasParameters_ = true;
    }
}

bool URLPathSegment::Equals(const URLPathSegment& other) const {
    return URLTextEqual(name_, other.name_) && parameters_.view() == other.parameters_.view();
}

URLPathIterator::URLPathIterator(ConstData path) : URLPathIterator(path, false) {}

URLPathIterator::URLPathIterator(const URLInfo& url) : URLPathIterator(PathOf(url), false) {}

URLPathIterator URLPathIterator::URLPathIteratorAtLast(ConstData path) { return URLPathIterator(path, true); }

URLPathIterator URLPathIterator::URLPathIteratorAtLast(const URLInfo& url) {
    return URLPathIterator(PathOf(url), true);
}

URLPathIterator::URLPathIterator(ConstData path, bool atLast) {
    if (path.empty()) return;
    areaBegin_ = path.begin + (*path.begin == '/' ? 1 : 0);
    areaEnd_ = path.end;
    atEnd_ = false;
    if (atLast) {
        segmentEnd_ = areaEnd_;
        segmentBegin_ =
            std::find(std::make_reverse_iterator(areaEnd_), std::make_reverse_iterator(areaBegin_), '/').base();
    } else {
        segmentBegin_ = areaBegin_;
        segmentEnd_ = std::find(areaBegin_, areaEnd_, '/');
    }
}

void URLPathIterator::Next() {
    if (atEnd_) return;
    if (segmentEnd_ == areaEnd_) {
        atEnd_ = true;
        return;
    }
    segmentBegin_ = segmentEnd_ + 1;
    segmentEnd_ = std::find(segmentBegin_, areaEnd_, '/');
}

void URLPathIterator::Previous() {
    if (atEnd_) return;
    if (segmentBegin_ == areaBegin_) {
        atEnd_ = true;
        return;
    }
    segmentEnd_ = segmentBegin_ - 1;
    segmentBegin_ =
        std::find(std::make_reverse_iterator(segmentEnd_), std::make_reverse_iterator(areaBegin_), '/').base();
}

bool URLPathIterator::Equals(const URLPathIterator& other) const {
    if (atEnd_ || other.atEnd_) return atEnd_ == other.atEnd_;
    return GetPathSegment().Equals(other.GetPathSegment());
}

bool URLPathIterator::Equals(ConstData segment) const {
    return !atEnd_ && GetPathSegment().Equals(URLPathSegment(segment));
}
