/*
 * Checks and writes the field in which an object states how many field rows it has, and words the
 * two exceptions about cached objects. Both exceptions pass a row and a format through one small
 * formatter. Stamping an object and then checking it agrees as long as no row is added or removed
 * in between.
 */
#include "Database/Objects/FieldCount.h"

#include "Sharewell/Base/Numerals.h"

namespace {

// Both %s and %u take the next ready-made text, so the ID is already decimal when it is inserted.
// After three arguments a further placeholder is copied as it stands.
std::string Describe(const CPropertiesRow& row, const char* format) {
    // The format has the kind word, the ID and the site name in this order.
    const std::string id = FormatUnsignedDecimal(row.ID);
    std::string text;
    const char* arguments[] = {GetObjectKindWord(row), id.c_str(), row.Sitename.c_str()};
    std::size_t next = 0;
    for (const char* p = format; *p != '\0'; ++p) {
        if (*p == '%' && (p[1] == 's' || p[1] == 'u') && next < 3) {
            text += arguments[next++];
            ++p;
        } else {
            text += *p;
        }
    }
    return text;
}

}  // namespace

const char* GetObjectKindWord(const CPropertiesRow& row) { return row.IsPatchel ? "Patchel" : "Object"; }

OrvexNotInCacheException::OrvexNotInCacheException(const CPropertiesRow& row)
    : ExceptionPL(Describe(row,
                           "Internal error: %s #%u in site %s was requested from the cache but does not exist in the "
                           "cache.  This was probably caused by an out-of-date cache; refreshing may resolve the "
                           "problem.")) {}

OrvexFieldCountException::OrvexFieldCountException(const CPropertiesRow& row)
    : ExceptionPL(Describe(row,
                           "%s #%u in site %s contains inconsistent field row counts.  This indicates an inconsistent "
                           "database; please contact your administrator.")) {}

void RequireConsistentFieldCount(const DatabaseObject& object) {
    const DatabaseField* count = object.FindField(kFieldCountFieldName);
    // A missing field is parsed as empty text, so it fails as a numeral, not as a count mismatch.
    const std::uint32_t stated = ParseUInt32Field(ConstData(count ? count->GetText() : std::string()),
                                                  std::string("the field \"") + kFieldCountFieldName + "\"");
    if (stated != object.Fields.size()) throw OrvexFieldCountException(object);
}

void StampFieldCount(DatabaseObject& object) {
    // The first call may add the row itself, which makes its own number one too low: three rows
    // get "3" and become four. The second call then writes "4".
    object.SetFieldText(kFieldCountFieldName, ConstData(FormatUnsignedDecimal(object.Fields.size())));
    object.SetFieldText(kFieldCountFieldName, ConstData(FormatUnsignedDecimal(object.Fields.size())));
}
