// Fuzz target of the propagation server's replies as the administration tool
// reads them: any bytes are the reply file of a POST, read in its pieces and
// split into the status line and the rest. The file's reply and the text's
// must be the same; the status line holds no line break and the rest no
// carriage return; the reply written again as a status line and its rest
// reads back the same.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "AdminTool/PropagationClient/PropagationRequestsInternal.h"
#include "Sharewell/FuzzSupport/FuzzOutputFolder.h"

namespace {

bool Same(const PropagationReply& a, const PropagationReply& b) { return a.status == b.status && a.rest == b.rest; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const FuzzOutputFolder folder("propagation-reply-fuzz");
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    folder.WriteInput(bytes);
    const PropagationReply fromFile = ReadPropagationReply(FileLocation(folder.InputPath()));
    const PropagationReply reply = ParsePropagationReply(std::string(bytes));
    if (!Same(fromFile, reply)) __builtin_trap();
    if (reply.status.find_first_of("\r\n") != std::string::npos) __builtin_trap();
    if (reply.rest.find('\r') != std::string::npos) __builtin_trap();
    if (!Same(ParsePropagationReply(reply.status + "\n" + reply.rest), reply)) __builtin_trap();
    folder.CheckAndClear();
    return 0;
}
