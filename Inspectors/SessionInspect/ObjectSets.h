#pragma once
// The seven object set types: sorted vectors of element identities, with
// union, difference, intersection, equality, containment, "size", "element"
// and the "set", "union" and "intersection" aggregates. One template serves
// all seven; a traits class per member gives the element identity, its order
// and how an element becomes a value.

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <set>
#include <utility>
#include <vector>

#include "Inspectors/SessionInspect/SessionSupport.h"

namespace SessionInspect {

// A set value: element identities in ascending identity order, each once.
template <typename Identity>
struct ObjectSet {
    std::vector<Identity> elements;
};

struct ActionSetTraits {
    using Identity = ActionObject;
    using Value = ActionValue;
    static constexpr const char* kSetType = kActionSet;
    static constexpr const char* kElementType = kAction;
    static bool Less(const Identity& a, const Identity& b) { return ActionLess(a, b); }
    static bool Equal(const Identity& a, const Identity& b) { return ActionEqual(a, b); }
    static Value MakeValue(DatastoreInspectorContext& context, const Identity& id) { return MakeAction(context, id); }
    static const Identity& IdentityOf(const Value& value) { return value.id; }
};

struct ComputerSetTraits {
    using Identity = ComputerObject;
    using Value = ComputerValue;
    static constexpr const char* kSetType = kComputerSet;
    static constexpr const char* kElementType = kComputer;
    static bool Less(const Identity& a, const Identity& b) { return ComputerLess(a, b); }
    static bool Equal(const Identity& a, const Identity& b) { return ComputerEqual(a, b); }
    static Value MakeValue(DatastoreInspectorContext&, const Identity& id) { return id; }
    static const Identity& IdentityOf(const Value& value) { return value; }
};

struct FilterSetTraits {
    using Identity = NumberedObject;
    using Value = FilterValue;
    static constexpr const char* kSetType = kFilterSet;
    static constexpr const char* kElementType = kFilter;
    static bool Less(const Identity& a, const Identity& b) { return NumberedLess(a, b); }
    static bool Equal(const Identity& a, const Identity& b) { return NumberedEqual(a, b); }
    static Value MakeValue(DatastoreInspectorContext& context, const Identity& id) { return MakeFilter(context, id); }
    static const Identity& IdentityOf(const Value& value) { return value.id; }
};

struct ComputerGroupSetTraits {
    using Identity = PatchelObject;
    using Value = ComputerGroupValue;
    static constexpr const char* kSetType = kComputerGroupSet;
    static constexpr const char* kElementType = kComputerGroup;
    static bool Less(const Identity& a, const Identity& b) { return PatchelLess(a, b); }
    static bool Equal(const Identity& a, const Identity& b) { return PatchelEqual(a, b); }
    static Value MakeValue(DatastoreInspectorContext& context, const Identity& id) {
        return MakeComputerGroup(context, id);
    }
    static const Identity& IdentityOf(const Value& value) { return value.id; }
};

struct PatchelSetTraits {
    using Identity = PatchelObject;
    using Value = PatchelValue;
    static constexpr const char* kSetType = kPatchelSet;
    static constexpr const char* kElementType = kPatchel;
    static bool Less(const Identity& a, const Identity& b) { return PatchelLess(a, b); }
    static bool Equal(const Identity& a, const Identity& b) { return PatchelEqual(a, b); }
    static Value MakeValue(DatastoreInspectorContext& context, const Identity& id) { return MakePatchel(context, id); }
    static const Identity& IdentityOf(const Value& value) { return value.id; }
};

struct PropertySetTraits {
    using Identity = PropertyObject;
    using Value = PropertyValue;
    static constexpr const char* kSetType = kPropertySet;
    static constexpr const char* kElementType = kProperty;
    static bool Less(const Identity& a, const Identity& b) { return PropertyLess(a, b); }
    static bool Equal(const Identity& a, const Identity& b) { return PropertyEqual(a, b); }
    static Value MakeValue(DatastoreInspectorContext& context, const Identity& id) { return MakeProperty(context, id); }
    static const Identity& IdentityOf(const Value& value) { return value.id; }
};

struct UserSetTraits {
    using Identity = UserObject;
    using Value = UserValue;
    static constexpr const char* kSetType = kUserSet;
    static constexpr const char* kElementType = kUser;
    static bool Less(const Identity& a, const Identity& b) { return UserLess(a, b); }
    static bool Equal(const Identity& a, const Identity& b) { return UserEqual(a, b); }
    static Value MakeValue(DatastoreInspectorContext& context, const Identity& id) { return MakeUser(context, id); }
    static const Identity& IdentityOf(const Value& value) { return value.id; }
};

// A set from identities in any order: copied and sorted. The context's lists
// hold no duplicates, so none are removed.
template <typename Traits, typename Range>
ObjectSet<typename Traits::Identity> MakeObjectSet(const Range& identities) {
    ObjectSet<typename Traits::Identity> set;
    set.elements.assign(identities.begin(), identities.end());
    // The host's lists mostly come in this order already.
    if (!std::is_sorted(set.elements.begin(), set.elements.end(), &Traits::Less))
        std::sort(set.elements.begin(), set.elements.end(), &Traits::Less);
    return set;
}

template <typename Traits>
struct ObjectSetOperations {
    using Identity = typename Traits::Identity;
    using Set = ObjectSet<Identity>;
    using Value = typename Traits::Value;

    static Set* Union(Set* result, const Set* left, const Set* right) {
        std::set_union(left->elements.begin(), left->elements.end(), right->elements.begin(), right->elements.end(),
                       std::back_inserter(result->elements), &Traits::Less);
        return result;
    }
    static Set* Difference(Set* result, const Set* left, const Set* right) {
        std::set_difference(left->elements.begin(), left->elements.end(), right->elements.begin(),
                            right->elements.end(), std::back_inserter(result->elements), &Traits::Less);
        return result;
    }
    static Set* Intersection(Set* result, const Set* left, const Set* right) {
        std::set_intersection(left->elements.begin(), left->elements.end(), right->elements.begin(),
                              right->elements.end(), std::back_inserter(result->elements), &Traits::Less);
        return result;
    }
    static bool* Equals(bool* result, const Set* left, const Set* right) {
        *result = left->elements.size() == right->elements.size() &&
                  std::equal(left->elements.begin(), left->elements.end(), right->elements.begin(), &Traits::Equal);
        return result;
    }
    static bool Has(const Set& set, const Identity& id) {
        const auto found = std::lower_bound(set.elements.begin(), set.elements.end(), id, &Traits::Less);
        return found != set.elements.end() && Traits::Equal(*found, id);
    }
    static bool* ContainsElement(bool* result, const Set* set, const Value* element) {
        *result = Has(*set, Traits::IdentityOf(*element));
        return result;
    }
    static bool* ContainsSet(bool* result, const Set* left, const Set* right) {
        *result = std::includes(left->elements.begin(), left->elements.end(), right->elements.begin(),
                                right->elements.end(), &Traits::Less);
        return result;
    }
    static integer* Size(integer* result, void*, const Set* set) {
        *result = static_cast<integer>(set->elements.size());
        return result;
    }

    // "element": a cursor into the set's own vector.
    struct ElementWalk {
        std::size_t position = 0;
        Value* Start(Value* result, void*, const Set* set) {
            position = 0;
            return Next(result, nullptr, set);
        }
        Value* Next(Value* result, void*, const Set* set) {
            if (position >= set->elements.size()) return nullptr;  // the end of the walk
            *result = Traits::MakeValue(Context(), set->elements[position]);
            ++position;
            return result;
        }
    };

    // The aggregates: an ordered tree of identities and whether a set was
    // folded in yet.
    struct Aggregation {
        std::set<Identity, bool (*)(const Identity&, const Identity&)> tree{&Traits::Less};
        bool first = true;

        template <typename E>
        Set* Start(Set*, const NoValue*, const E*) {
            tree.clear();
            first = true;
            throw NoSuchObject();
        }
        Set* AddValue(Set*, const NoValue*, const Value* element) {
            tree.insert(Traits::IdentityOf(*element));
            throw NoSuchObject();
        }
        Set* AddUnion(Set*, const NoValue*, const Set* set) {
            tree.insert(set->elements.begin(), set->elements.end());
            first = false;
            throw NoSuchObject();
        }
        Set* AddIntersection(Set*, const NoValue*, const Set* set) {
            if (first) {
                tree.insert(set->elements.begin(), set->elements.end());
                first = false;
            } else {
                for (auto position = tree.begin(); position != tree.end();) {
                    if (Has(*set, *position))
                        ++position;
                    else
                        position = tree.erase(position);
                }
            }
            throw NoSuchObject();
        }
        template <typename E>
        Set* Finish(Set* result, const NoValue*, const E*) {
            result->elements.assign(tree.begin(), tree.end());
            return result;
        }
    };

    static void Destroy(void* value) { static_cast<Set*>(value)->~Set(); }
};

// The twelve registrations of one member, in their order.
template <typename Traits>
void RegisterObjectSet(RegistrationList& list) {
    using Operations = ObjectSetOperations<Traits>;
    using Set = typename Operations::Set;
    using Value = typename Traits::Value;
    using Walk = typename Operations::ElementWalk;
    using Aggregation = typename Operations::Aggregation;
    const char* set = Traits::kSetType;
    const char* element = Traits::kElementType;
    list.Type(set, sizeof(Set), &Operations::Destroy);
    list.Binary<Set, Set, Set>(kBinaryPlus, set, set, set, &Operations::Union);
    list.Binary<Set, Set, Set>(kBinaryMinus, set, set, set, &Operations::Difference);
    list.Binary<Set, Set, Set>(kBinaryTimes, set, set, set, &Operations::Intersection);
    list.Binary<bool, Set, Set>(kBinaryEqual, set, set, kBoolean, &Operations::Equals);
    list.Binary<bool, Set, Value>(kBinaryContains, set, element, kBoolean, &Operations::ContainsElement);
    list.Binary<bool, Set, Set>(kBinaryContains, set, set, kBoolean, &Operations::ContainsSet);
    list.Property<integer, NoValue, Set>("size", "sizes", kNone, set, kInteger, &Operations::Size);
    list.Iterated<Walk, Value, NoValue, Set>("element", "elements", kNone, set, element, &Walk::Start, &Walk::Next);
    list.Aggregate<Aggregation, Set, NoValue, Value>("set", "sets", kNone, element, set,
                                                     &Aggregation::template Start<Value>, &Aggregation::AddValue,
                                                     &Aggregation::template Finish<Value>);
    list.Aggregate<Aggregation, Set, NoValue, Set>("union", "unions", kNone, set, set,
                                                   &Aggregation::template Start<Set>, &Aggregation::AddUnion,
                                                   &Aggregation::template Finish<Set>);
    list.Aggregate<Aggregation, Set, NoValue, Set>("intersection", "intersections", kNone, set, set,
                                                   &Aggregation::template Start<Set>, &Aggregation::AddIntersection,
                                                   &Aggregation::template Finish<Set>);
}

}  // namespace SessionInspect
