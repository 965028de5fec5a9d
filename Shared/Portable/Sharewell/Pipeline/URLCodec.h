#pragma once
// Percent-encoding of URL text.

#include <string>

#include "Sharewell/Base/CharacterSet.h"
#include "Sharewell/Pipeline/DataFilter.h"

// The bytes that URLs carry unescaped: A-Z a-z 0-9 - _ . ! ~ * ' ( ).
const CharacterSet& GetURLUnreservedCharacters();

// Copies the bytes of its set and writes every other byte as "%" and two
// lower-case hexadecimal digits. A blank is escaped like any other byte
// (never "+"); no input makes it fail.
class URLEncoder : public DataFilter {
public:
    explicit URLEncoder(const CharacterSet& keep) : keep_(keep) {}

    void Filter(ConstData& input, MutableData& output) override;

private:
    CharacterSet keep_;
};

// Turns "%" and two hexadecimal digits (either case) into the byte they give
// and copies every other byte, "+" included. A "%" not followed by two
// hexadecimal digits is copied as it stands, with what follows it.
class URLDecoder : public DataFilter {
public:
    void Filter(ConstData& input, MutableData& output) override;
    // Ends the data: writes out a "%" or "%" and one digit that the data ended
    // in. Returns false when the output had no room; call again with more.
    bool Finish(MutableData& output) override;

private:
    bool WriteHeld(MutableData& output);

    char held_[2] = {};  // "%" and maybe one digit, waiting for what follows
    int heldCount_ = 0;
    bool flushing_ = false;  // the held bytes are no escape and go out first
};

// URLEncodeToString and URLDecodeToString, the whole-text forms of these
// filters, are in Sharewell/Base/TextURL.h.
