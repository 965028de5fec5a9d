#pragma once
// Carrying an exception from one thread to another by value, so that the
// receiving thread raises an object of the original class and ordinary
// handlers catch it by class.
//
// Inside a catch handler, CaptureCurrentException asks the process-wide
// catchers, from the last registered back to the first, to copy the exception
// in flight; the first that recognises it builds the holder. Each catcher
// catches by one class, so a class without its own catcher comes back as the
// nearest registered base: register a class whose handlers must see it.
// Built in (tried last): UserCancelled, ExceptionPL, and std::exception, which
// comes back as CopiedStdException carrying its what() text. Anything else comes back as
// ExceptionCannotBeCopied.

#include <exception>
#include <memory>
#include <string>

#include "Sharewell/Base/Exceptions.h"

// A captured exception. Virtual operations in slot order: destructor, Rethrow.
class CaughtException {
public:
    CaughtException() = default;
    CaughtException(const CaughtException&) = delete;
    CaughtException& operator=(const CaughtException&) = delete;
    virtual ~CaughtException();
    // Raises a copy of the held exception.
    [[noreturn]] virtual void Rethrow() const = 0;
};

// The holder of one captured exception of class T.
template <typename T>
class CaughtExceptionOfType : public CaughtException {
public:
    explicit CaughtExceptionOfType(const T& exception) : exception_(exception) {}
    [[noreturn]] void Rethrow() const override { throw exception_; }
    const T& GetException() const { return exception_; }

private:
    T exception_;
};

// A std::exception that no registered catcher recognised, kept as its text.
class CopiedStdException : public ExceptionPL {
public:
    explicit CopiedStdException(const std::exception& original);
};

// Called inside a catch handler: a holder for the exception in flight, or null
// when the catcher does not recognise it.
using ExceptionCatcher = std::unique_ptr<CaughtException> (*)();

// Adds a catcher; it is tried before every catcher registered earlier.
void RegisterExceptionCatcher(ExceptionCatcher catcher);

// The catcher of one class: copies the exception as T when it is one.
template <typename T>
std::unique_ptr<CaughtException> CatchExceptionOfType() {
    try {
        throw;
    } catch (const T& exception) {
        return std::make_unique<CaughtExceptionOfType<T>>(exception);
    } catch (...) {
        return nullptr;
    }
}

// Registers the catcher of T; a static object of it registers at load:
//   static const ExceptionCatcherRegistration<FileIOError> registration;
template <typename T>
struct ExceptionCatcherRegistration {
    ExceptionCatcherRegistration() { RegisterExceptionCatcher(&CatchExceptionOfType<T>); }
};

// Called inside a catch handler: a new holder of a copy of the exception in
// flight. Outside a handler it gives null.
std::unique_ptr<CaughtException> CaptureCurrentException();

// Raises the held exception on the calling thread and frees the holder;
// returns at once for a null holder.
void RethrowCaughtException(std::unique_ptr<CaughtException> caught);
