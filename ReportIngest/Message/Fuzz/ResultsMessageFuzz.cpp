// Fuzz target of the Results Message reader: any bytes are read as one
// agent's report, all or nothing.

#include <cstddef>
#include <cstdint>
#include <exception>

#include "ReportIngest/Message/ResultsMessage.h"
#include "Sharewell/Compressed/ByteRangeReader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    ByteRangeReader reader(ConstData(reinterpret_cast<const char*>(data), size));
    try {
        const ResultsMessage message(reader);
    } catch (const std::exception&) {}
    return 0;
}
