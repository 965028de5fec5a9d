#include "Inspectors/Frame/InspectorHelpers.h"
#include "Inspectors/Frame/InspectorHelpersInternal.h"

#include <cstring>
#include <mutex>
#include <set>
#include <string>

namespace {

// Type names built at registration time; the set's nodes never move, so the
// texts stay valid until the library is unloaded.
const char* KeepName(std::string name) {
    static std::mutex mutex;
    static std::set<std::string> names;
    const std::lock_guard<std::mutex> lock(mutex);
    return names.insert(std::move(name)).first->c_str();
}

}  // namespace

inspector_string MakeInspectorString(const char* begin, const char* end) {
    const auto length = static_cast<std::size_t>(end - begin);
    if (length == 0) return inspector_string{"", 0};
    auto* bytes = static_cast<char*>(Allocate_Inspector_Memory(length));
    std::memcpy(bytes, begin, length);
    return inspector_string{bytes, length};
}

floating_point MakeFloatingPoint(double x) { return asFloatingPoint(x); }

const char* SetTypeName(const char* elementTypeName) { return KeepName(std::string(elementTypeName) + " set"); }

const char* TupleTypeName(std::initializer_list<const char*> componentTypeNames) {
    std::string name = "( ";
    for (const char* component : componentTypeNames) {
        if (name.back() != ' ') name += ", ";
        name += component;
    }
    name += " )";
    return KeepName(std::move(name));
}

const void* TupleComponent(const void* tuple, std::size_t i) {
    const auto* cell = static_cast<const InspectorTupleCell*>(tuple);
    for (; i > 0; --i) cell = cell->next;
    return cell->value;
}
