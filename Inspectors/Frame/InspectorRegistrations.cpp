#include "Inspectors/Frame/InspectorRegistrations.h"

void NothingToRelease(void*) {}

void DestroyNothing(void*) {}

TypeRegistration::TypeRegistration(const char* name, std::size_t valueSize, InspectorDestroyValue destroy,
                                   const char* baseType, InspectorFingerprintValue fingerprint) {
    Register_Type(record_, kTypeRecordSize, name, valueSize, destroy, baseType, fingerprint);
}

TypeRegistration::~TypeRegistration() { Unregister_Type(record_); }
