#pragma once
// Short forms the action creators use to fill a database object's fields:
// Set replaces a field's text, Add appends one more value under the name.

#include <string>

#include "Database/Objects/DatabaseObject.h"
#include "Sharewell/Base/ConstData.h"

namespace object_fields {

inline void Set(DatabaseObject& object, const char* name, const std::string& value) {
    object.SetFieldText(name, ConstData(value));
}

inline void Add(DatabaseObject& object, const char* name, const std::string& value) {
    object.AppendFieldText(name, ConstData(value));
}

}  // namespace object_fields
