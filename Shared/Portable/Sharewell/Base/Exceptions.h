#pragma once
// The program's exception family. Failures are exceptions, one class per kind,
// thrown by value and caught by class.

#include <exception>
#include <memory>
#include <string>

// Base of the program's exceptions. A class without members describes itself
// by its run-time class name, as "class Name".
class DebuggableException : public std::exception {
public:
    DebuggableException() = default;
    DebuggableException(const DebuggableException&) = default;
    DebuggableException& operator=(const DebuggableException&) = default;
    ~DebuggableException() override;

    const char* what() const noexcept override;
};

// The text "class " + the demangled name of a type, kept for the process's life.
const char* DescribeClassName(const std::type_info& type) noexcept;

// Exception with an owned copy of its message text.
class ExceptionPL : public DebuggableException {
public:
    explicit ExceptionPL(const char* message);
    explicit ExceptionPL(const std::string& message);
    ExceptionPL(const ExceptionPL&) = default;
    ExceptionPL& operator=(const ExceptionPL&) = default;
    ~ExceptionPL() override;

    const char* what() const noexcept override;
    virtual const char* GetMessage() const noexcept;

private:
    std::shared_ptr<const std::string> message_;
};

// Marker base: an exception deriving from it never produces a crash report.
class NonDumpableException {
public:
    virtual ~NonDumpableException();
};

// An ExceptionPL that never produces a crash report.
class NonDumpableExceptionPL : public ExceptionPL, public NonDumpableException {
public:
    using ExceptionPL::ExceptionPL;
};

// Raised when a status updater reports an abort request.
class UserCancelled : public DebuggableException, public NonDumpableException {};

// Declares a member-less exception class whose description is its class name.
#define VNT_DECLARE_EXCEPTION(Name, Base) \
    class Name : public Base {            \
    public:                               \
        using Base::Base;                 \
    }

VNT_DECLARE_EXCEPTION(NotANumeral, DebuggableException);
VNT_DECLARE_EXCEPTION(NumeralTooLarge, DebuggableException);
VNT_DECLARE_EXCEPTION(DataOverflow, DebuggableException);
VNT_DECLARE_EXCEPTION(ConstDataCapacityExceeded, DebuggableException);
VNT_DECLARE_EXCEPTION(BufferWriterOverflow, DebuggableException);
VNT_DECLARE_EXCEPTION(StringPLOutOfBoundsException, DebuggableException);
VNT_DECLARE_EXCEPTION(NotNameEqualsValue, DebuggableException);
VNT_DECLARE_EXCEPTION(ThreadPoolError, DebuggableException);
VNT_DECLARE_EXCEPTION(ExceptionCannotBeCopied, DebuggableException);
VNT_DECLARE_EXCEPTION(CompressedCStringDecompressionFailure, DebuggableException);
VNT_DECLARE_EXCEPTION(GetExecutableDirectoryFailed, DebuggableException);
VNT_DECLARE_EXCEPTION(PushBackBufferOverflow, DebuggableException);
VNT_DECLARE_EXCEPTION(UnexpectedEndOfSection, DebuggableException);

// Exceptions with a fixed text.
class NoMoreItemsException : public ExceptionPL {
public:
    NoMoreItemsException();
};

class EmptyStackPLException : public ExceptionPL {
public:
    EmptyStackPLException();
};

class TimeUtilityException : public ExceptionPL {
public:
    TimeUtilityException();
};
