#pragma once
// The fill service's Windows error-code classes: one class per Win32 error
// number of a fixed table, Windows::ErrorCode<Windows::Error, N>, so that a
// raised code is part of the thrown exception's type. ThrowWindowsError finds
// the class through WindowsErrorThrowers once RegisterWindowsErrorCodes has
// filled that table; numbers outside the table are thrown as Windows::Error.

#include <array>
#include <cstdint>
#include <new>

#include "Sharewell/SystemError/Error.h"

namespace Windows {

template <typename Base, std::uint32_t Number>
class ErrorCode : public Base {
public:
    ErrorCode() : Base(Number) {}
    ErrorCode(const ErrorCode&) = default;
    ErrorCode& operator=(const ErrorCode&) = default;
    ~ErrorCode() override = default;

    [[noreturn]] static void Throw() { throw ErrorCode(); }
};

// Not enough memory: also a std::bad_alloc, so handlers for either catch it.
// std::exception is an ambiguous base of this class.
template <>
class ErrorCode<Error, 8> : public Error, public std::bad_alloc {
public:
    ErrorCode() : Error(8) {}
    ErrorCode(const ErrorCode&) = default;
    ErrorCode& operator=(const ErrorCode&) = default;
    ~ErrorCode() override = default;

    using Error::what;

    [[noreturn]] static void Throw() { throw ErrorCode(); }
};

}  // namespace Windows

// The 401 numbers that have a class, ascending.
inline constexpr std::size_t kWindowsErrorCodeCount = 401;

// Stores each class's thrower under its number in WindowsErrorThrowers;
// a second call leaves the same entries. The fill service calls it first
// thing at program start, before any other thread exists.
void RegisterWindowsErrorCodes();
