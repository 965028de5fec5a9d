#pragma once
// Texts split into lines.

#include <deque>
#include <string>

#include "Sharewell/Base/ConstData.h"
#include "Sharewell/Base/DataInterfaces.h"

// Collects each line (its pieces up to a NUL byte each) into the list, an
// empty line included, also the line the input ends in.
class LineListMaker : public LineReceiver {
public:
    explicit LineListMaker(std::deque<std::string>& lines) : lines_(lines) {}

    void ReceiveText(ConstData text) override;
    void EndOfLine(std::uint64_t startOffset, std::uint64_t endOffset) override;
    void End(std::uint64_t offset) override;

private:
    std::deque<std::string>& lines_;
    std::string line_;
    bool lastLineEnded_ = false;
};
