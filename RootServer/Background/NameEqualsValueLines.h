#pragma once
// A line receiver that collects name=value lines, and one text comparison.

#include <string>
#include <utility>
#include <vector>

#include "Sharewell/Base/ConstData.h"
#include "Sharewell/Base/DataInterfaces.h"

using NameValuePairs = std::vector<std::pair<std::string, std::string>>;

// Collects the name=value lines it receives into the caller's list: the text
// before the first "=" is the name, everything after it the value ("=" signs
// included). Lines without "=" are skipped. Begin clears the list; End takes
// a last line without a line break too.
class NameEqualsValueLineReceiver : public LineReceiver {
public:
    explicit NameEqualsValueLineReceiver(NameValuePairs& pairs) : pairs_(&pairs) {}

    void Begin(std::uint64_t offset) override;
    void ReceiveText(ConstData text) override;
    void EndOfLine(std::uint64_t startOffset, std::uint64_t endOffset) override;
    void End(std::uint64_t offset) override;

private:
    void ProcessLine();

    NameValuePairs* pairs_;
    std::string line_;
};
