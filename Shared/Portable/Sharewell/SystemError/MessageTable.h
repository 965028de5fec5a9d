#pragma once
// The system message table: the text the platform gives for a Win32 code.

#include <cstdint>
#include <optional>
#include <string>

namespace WindowsPlatform {

// The message text for a code, without a trailing line break, or nothing when
// the table has no text for it. Codes of the form 0x8007xxxx (a Win32 code
// wrapped as a COM result) give the text of xxxx; codes that carry an errno
// (Win32Code::ErrnoCodeBit) give the C library's text for that errno.
std::optional<std::string> SystemMessageText(std::uint32_t code);

}  // namespace WindowsPlatform
