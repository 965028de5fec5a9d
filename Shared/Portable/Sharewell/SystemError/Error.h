#pragma once
// Windows::Error: the exception that carries a Win32 error code, and the raise
// operations the program uses right after a failed platform call.

#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "Sharewell/Base/Exceptions.h"

namespace Windows {

// A Win32 error code with a message text. The text stays empty until the first
// call of `what`, which builds "Windows Error: " + the system text for the code
// (or "unknown error 0x" + the code in hexadecimal when there is none) and keeps
// it. Copies share the text, so a text built through one copy serves them all.
class Error : public DebuggableException {
public:
    // An error with the code and an empty text.
    explicit Error(std::uint32_t code = 0);
    // An error whose text is given; an empty text is built on demand as above.
    Error(std::uint32_t code, std::string text);
    // Copies the code; the copy shares the source's text.
    Error(const Error& other) noexcept;
    Error& operator=(const Error& other) noexcept;
    ~Error() override;

    const char* what() const noexcept override;

    std::uint32_t GetCode() const noexcept { return code_; }

private:
    struct SharedText;
    std::shared_ptr<SharedText> text_;
    std::uint32_t code_;
};

}  // namespace Windows

// A function that throws the exception registered for one code; never returns.
using WindowsErrorThrower = void (*)();

// The process-wide ordered table from a Win32 code to its thrower. Created
// empty on first use; the foundation never adds entries. Programs fill it once
// at start, before other threads exist, and only read it afterwards.
std::map<std::uint32_t, WindowsErrorThrower>& WindowsErrorThrowers();

// ThrowWindowsError with the calling thread's last error; returns only when
// that is 0.
void ThrowLastWindowsError();

// Raises the error when its code is not 0; does nothing otherwise.
void ThrowIfWindowsError(const Windows::Error& error);
