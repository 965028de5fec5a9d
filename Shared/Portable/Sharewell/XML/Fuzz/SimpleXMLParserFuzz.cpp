// Fuzz target of the streaming XML reader: any bytes, fed whole and in two
// chunks at a point the input chooses, with small limits, to a handler
// that looks at every event.

#include <cstddef>
#include <cstdint>

#include "Sharewell/XML/SimpleXMLParserPL.h"
#include "Sharewell/XML/XMLErrors.h"

namespace {

class CountingHandler : public XMLHandler {
public:
    void StartElement(ConstData name, const XMLAttributeList& attributes) override {
        bytes += name.size();
        for (const auto& attribute : attributes) bytes += attribute.name.size() + attribute.value.size();
    }
    void EndElement(ConstData name) override { bytes += name.size(); }
    void Characters(ConstData text) override { bytes += text.size(); }
    void ProcessingInstruction(ConstData target, ConstData data) override { bytes += target.size() + data.size(); }

    std::size_t bytes = 0;
};

void Parse(const char* data, std::size_t size, std::size_t split) {
    CountingHandler handler;
    SimpleXMLParserPL parser(handler, XMLLimits{64, 5000, 32});
    try {
        parser.Begin();
        parser.Receive(ConstData(data, split));
        parser.Receive(ConstData(data + split, size - split));
        parser.End();
    } catch (const XMLSyntaxError&) {}
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    const char* data = reinterpret_cast<const char*>(bytes);
    Parse(data, size, size);
    if (size > 1) Parse(data, size, (static_cast<std::size_t>(bytes[0]) * 7919) % size);
    return 0;
}
