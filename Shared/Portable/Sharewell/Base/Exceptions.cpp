#include "Sharewell/Base/Exceptions.h"

#include <cxxabi.h>

#include <cstdlib>
#include <map>
#include <mutex>
#include <typeindex>

DebuggableException::~DebuggableException() = default;

const char* DescribeClassName(const std::type_info& type) noexcept {
    static std::mutex lock;
    static auto* names = new std::map<std::type_index, std::string>;  // lives to exit
    std::lock_guard guard(lock);
    auto found = names->find(type);
    if (found == names->end()) {
        int status = 0;
        char* demangled = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
        std::string name = "class ";
        name += (status == 0 && demangled) ? demangled : type.name();
        std::free(demangled);
        found = names->emplace(type, std::move(name)).first;
    }
    return found->second.c_str();
}

const char* DebuggableException::what() const noexcept { return DescribeClassName(typeid(*this)); }

ExceptionPL::ExceptionPL(const char* message) : message_(std::make_shared<const std::string>(message ? message : "")) {}

ExceptionPL::ExceptionPL(const std::string& message) : message_(std::make_shared<const std::string>(message)) {}

ExceptionPL::~ExceptionPL() = default;

const char* ExceptionPL::what() const noexcept { return message_->c_str(); }

const char* ExceptionPL::GetMessage() const noexcept { return message_->c_str(); }

NonDumpableException::~NonDumpableException() = default;

NoMoreItemsException::NoMoreItemsException() : ExceptionPL("A ListPL iterator walked off the end of the list.") {}

EmptyStackPLException::EmptyStackPLException()
    : ExceptionPL("An attempt was made to access the top member of an empty StackPL.") {}

TimeUtilityException::TimeUtilityException() : ExceptionPL("The TimeUtilitiesPL library encountered an error.") {}
