// Fuzz target of the MIME message reader: any bytes are read as a message
// (header fields, then the body's lines) by a receiver that drops them.

#include <cstddef>
#include <cstdint>
#include <exception>

#include "Sharewell/MIME/MessageReceiver.h"
#include "Sharewell/MIME/ParseMIMEMessage.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    MessageReceiver dropping;
    try {
        ParseMIMEMessageData(ConstData(reinterpret_cast<const char*>(data), size), dropping);
    } catch (const std::exception&) {}
    return 0;
}
