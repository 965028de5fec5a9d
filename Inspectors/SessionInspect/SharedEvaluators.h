#pragma once
// The evaluators several object types share ("id", "database id", "database
// name"), the walks over a computed list of identities that most iterated
// properties are, and the fingerprints of identities.

#include <algorithm>
#include <cstddef>
#include <utility>
#include <vector>

#include "Inspectors/SessionInspect/ObjectSets.h"

namespace SessionInspect {

inline std::uint32_t DatabaseOf(const ComputerValue& value) { return value.databaseID; }
inline std::uint32_t DatabaseOf(const ActionValue& value) { return value.id.databaseID; }
inline std::uint32_t DatabaseOf(const ActivationValue& value) { return value.id.databaseID; }
inline std::uint32_t DatabaseOf(const FilterValue& value) { return value.id.databaseID; }
inline std::uint32_t DatabaseOf(const AssetValue& value) { return value.id.databaseID; }
inline std::uint32_t DatabaseOf(const PropertyValue& value) { return value.id.databaseID; }
inline std::uint32_t DatabaseOf(const WizardValue& value) { return value.id.databaseID; }
inline std::uint32_t DatabaseOf(const DeploymentOptionValue& value) { return value.databaseID; }
inline std::uint32_t DatabaseOf(const HistoricalComputerCountValue& value) { return value.databaseID; }
inline std::uint32_t DatabaseOf(const HistoricalPatchelCountValue& value) { return value.databaseID; }

inline std::uint32_t KeyOf(const ComputerValue& value) { return value.key; }
inline std::uint32_t KeyOf(const ActionValue& value) { return value.id.key; }
inline std::uint32_t KeyOf(const ActivationValue& value) { return value.id.key; }
inline std::uint32_t KeyOf(const FilterValue& value) { return value.id.key; }
inline std::uint32_t KeyOf(const AssetValue& value) { return value.id.key; }

// "id": the 32-bit number after the database, zero-extended.
template <typename V>
integer* IdOf(integer* result, void*, const V* value) {
    *result = FromUnsigned(KeyOf(*value));
    return result;
}

// "database id".
template <typename V>
integer* DatabaseIdOf(integer* result, void*, const V* value) {
    *result = FromUnsigned(DatabaseOf(*value));
    return result;
}

// "database name": the host's name of the value's database, copied.
template <typename V>
inspector_string* DatabaseNameOf(inspector_string* result, void*, const V* value) {
    const Handle<std::string> name = Context().GetDatabaseName(DatabaseOf(*value));
    *result = Copied(*name);
    return result;
}

// A fingerprint of two 32-bit words (the database and one number).
template <typename V>
void FingerprintPair(Fingerprinter& fingerprinter, const void* value) {
    const auto& v = *static_cast<const V*>(value);
    Feed(fingerprinter, DatabaseOf(v));
    Feed(fingerprinter, KeyOf(v));
}

// An iteration over identities that its first step computes: the vector is
// the state's own, and each step makes the next identity into a value.
template <typename Traits>
struct IdentityWalk {
    std::vector<typename Traits::Identity> identities;
    std::size_t position = 0;

    typename Traits::Value* Yield(typename Traits::Value* result) {
        if (position >= identities.size()) return nullptr;  // the end of the walk
        *result = Traits::MakeValue(Context(), identities[position]);
        ++position;
        return result;
    }
};

// The walk over a set that a property without object computes.
template <typename Traits, ObjectSet<typename Traits::Identity> (*Compute)(DatastoreInspectorContext&)>
struct SetWalk : IdentityWalk<Traits> {
    using Value = typename Traits::Value;
    Value* Start(Value* result) {
        this->identities = Compute(Context()).elements;
        this->position = 0;
        return this->Yield(result);
    }
    Value* Next(Value* result) { return this->Yield(result); }
};

// The find of a walk by its values' "id" (the 32-bit number after the
// database): the identities the host finds for the number, in identity
// order, each made into a value as the walk makes it. A number that no key
// has finds nothing; the context is asked for first, as the walk asks.
template <typename Traits, std::vector<typename Traits::Identity> (*Find)(DatastoreInspectorContext&, std::uint32_t)>
struct NumberFind : IdentityWalk<Traits> {
    using Value = typename Traits::Value;
    Value* Start(Value* result, const integer* number) {
        DatastoreInspectorContext& context = Context();
        this->identities.clear();
        this->position = 0;
        if (*number >= 0 && *number <= integer{0xFFFFFFFF}) {
            this->identities = Find(context, static_cast<std::uint32_t>(*number));
            std::sort(this->identities.begin(), this->identities.end(), &Traits::Less);
        }
        return this->Yield(result);
    }
    Value* Next(Value* result, const integer*) { return this->Yield(result); }
};

// The identities of a host list.
template <typename K>
std::vector<DatastoreInspectorObjectID<K>> IdentitiesOf(const Handle<ObjectList<K>>& list) {
    return std::vector<DatastoreInspectorObjectID<K>>(list->begin(), list->end());
}

// The walk over a set that a property of an object O computes.
template <typename Traits, typename O,
          ObjectSet<typename Traits::Identity> (*Compute)(DatastoreInspectorContext&, const O&)>
struct SetWalkOf : IdentityWalk<Traits> {
    using Value = typename Traits::Value;
    Value* Start(Value* result, void*, const O* object) {
        this->identities = Compute(Context(), *object).elements;
        this->position = 0;
        return this->Yield(result);
    }
    Value* Next(Value* result, void*, const O*) { return this->Yield(result); }
};

// A set property (of an object, or of none) over the same computation.
template <typename Traits, ObjectSet<typename Traits::Identity> (*Compute)(DatastoreInspectorContext&)>
ObjectSet<typename Traits::Identity>* SetProperty(ObjectSet<typename Traits::Identity>* result) {
    *result = Compute(Context());
    return result;
}
template <typename Traits, typename O,
          ObjectSet<typename Traits::Identity> (*Compute)(DatastoreInspectorContext&, const O&)>
ObjectSet<typename Traits::Identity>* SetPropertyOf(ObjectSet<typename Traits::Identity>* result, void*,
                                                    const O* object) {
    *result = Compute(Context(), *object);
    return result;
}

// A walk over the list a holder carries, in the host's order: the state keeps
// the holder until the iteration ends.
template <typename K, typename Value, Value (*Make)(DatastoreInspectorContext&, const DatastoreInspectorObjectID<K>&)>
struct HolderWalk {
    Handle<ObjectList<K>> holder;
    typename ObjectList<K>::const_iterator position;

    void Keep(Handle<ObjectList<K>> list) {
        holder = std::move(list);
        position = holder->begin();
    }
    Value* Yield(Value* result) {
        if (holder.IsNull() || position == holder->end()) return nullptr;  // the end of the walk
        *result = Make(Context(), *position);
        ++position;
        return result;
    }
};

}  // namespace SessionInspect
