#include "RootServer/CGI/CGINumbers.h"
#include "RootServer/CGI/CGINumbersInternal.h"

#include <string>

BufferWriter& WriteUnsigned64(BufferWriter& writer, std::uint64_t value) { return writer.WriteUnsigned(value); }

BufferWriter& WriteInt64(BufferWriter& writer, std::int64_t value) {
    // Built whole first, so that an overflow leaves nothing written.
    return writer.WriteText(std::to_string(value).c_str());
}
