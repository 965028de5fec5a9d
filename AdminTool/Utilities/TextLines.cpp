/*
 * Gathers the lines that LineMaker cuts from a text into the caller's list.
 */
#include "AdminTool/Utilities/TextLines.h"

#include <cstring>

#include "AdminTool/Utilities/TextLinesInternal.h"
#include "Sharewell/Pipeline/LineMaker.h"

void LineListMaker::ReceiveText(ConstData text) {
    const void* nul = std::memchr(text.begin, 0, text.size());
    line_.append(text.begin, nul != nullptr ? static_cast<const char*>(nul) : text.end);
}

void LineListMaker::EndOfLine(std::uint64_t startOffset, std::uint64_t endOffset) {
    lines_.push_back(std::move(line_));
    // A moved-from string has no guaranteed content, so it is cleared before the next line is
    // appended.
    line_.clear();
    // An empty range ends the last line, which had no line end of its own.
    lastLineEnded_ = startOffset == endOffset;
}

void LineListMaker::End(std::uint64_t) {
    // "a\n" leaves the flag false, so an empty last line is added; after "a" alone it is true and
    // nothing more is added.
    if (!lastLineEnded_) lines_.push_back(std::move(line_));
    line_.clear();
    lastLineEnded_ = false;
}

void SplitIntoLines(ConstData text, std::deque<std::string>& lines) {
    LineListMaker list(lines);
    LineMaker maker(list);
    maker.Begin();
    maker.Receive(text);
    maker.End();
}
