/*
 * Gathers the text of a line from however many pieces arrive, and splits it into a pair once the
 * line ends.
 */
#include "RootServer/Background/NameEqualsValueLines.h"

#include "RootServer/Background/NameEqualsValueLinesInternal.h"
#include "Sharewell/Base/Exceptions.h"
#include "Sharewell/Base/TextCompare.h"
#include "Sharewell/Base/TextUtilities.h"

void NameEqualsValueLineReceiver::Begin(std::uint64_t /*offset*/) {
    pairs_->clear();
    line_.clear();
}

void NameEqualsValueLineReceiver::ReceiveText(ConstData text) { line_.append(text.begin, text.size()); }

void NameEqualsValueLineReceiver::EndOfLine(std::uint64_t /*startOffset*/, std::uint64_t /*endOffset*/) {
    ProcessLine();
}

// After a final line break line_ is already empty here, so the parse throws and no extra pair is
// added.
void NameEqualsValueLineReceiver::End(std::uint64_t /*offset*/) { ProcessLine(); }

void NameEqualsValueLineReceiver::ProcessLine() {
    try {
        const auto pair = ParseNameEqualsValue(ConstData(line_));
        // Copied into strings of their own, since line_ is cleared right after.
        pairs_->emplace_back(std::string(pair.first.view()), std::string(pair.second.view()));
    } catch (const NotNameEqualsValue&) {}
    line_.clear();
}

bool TextEqualsRange(const char* text, ConstData range) { return CompareTextWithRange(text, range) == 0; }
