#pragma once
// The "__FieldCount" check of objects handed out by the site cache and
// loaded by the administration tool: the field names the number of field
// rows the object has, itself included.

#include "Database/Objects/DatabaseObject.h"
#include "Sharewell/Base/Exceptions.h"

// A cached object that is not in the cache (an out-of-date cache).
class OrvexNotInCacheException : public ExceptionPL {
public:
    explicit OrvexNotInCacheException(const CPropertiesRow& row);
};

// An object whose "__FieldCount" disagrees with its field rows.
class OrvexFieldCountException : public ExceptionPL {
public:
    explicit OrvexFieldCountException(const CPropertiesRow& row);
};

// The administration tool's name for the same failure.
using ZIZFieldCountException = OrvexFieldCountException;

// "Patchel" for a row whose Patchel flag is set, else "Object".
const char* GetObjectKindWord(const CPropertiesRow& row);

// Reads "__FieldCount" (number 0) as an unsigned decimal (NotANumeral when it
// is missing or not a number) and raises OrvexFieldCountException when it
// differs from the number of field rows.
void RequireConsistentFieldCount(const DatabaseObject& object);

// Sets "__FieldCount" to the number of field rows, itself included.
void StampFieldCount(DatabaseObject& object);
