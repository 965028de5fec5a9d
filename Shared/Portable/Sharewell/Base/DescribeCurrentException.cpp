#include "Sharewell/Base/DescribeCurrentException.h"

#include <exception>

#include "Sharewell/Base/Exceptions.h"

namespace {
constexpr const char* kNoDiagnosticMessage = "No diagnostic message available";
}

std::string DescribeCurrentException() {
    if (!std::current_exception()) return kNoDiagnosticMessage;
    try {
        throw;
    } catch (const ExceptionPL& exception) {
        return exception.GetMessage();
    } catch (const std::exception& exception) {
        return exception.what();
    } catch (...) {
        return kNoDiagnosticMessage;
    }
}
