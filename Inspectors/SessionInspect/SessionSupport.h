#pragma once
// What every session inspector shares: the host's datastore context, engine
// texts, numbers and times, the one constructor of each object value, and
// the list that holds the library's registrations in their order.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "Inspectors/Frame/InspectorHelpers.h"
#include "Inspectors/Frame/InspectorRegistrations.h"
#include "Inspectors/SessionInspect/SessionValues.h"

namespace SessionInspect {

// The host's datastore context for the running evaluation; NoInspectorContext
// when there is none or it is of another class. Asked anew by every
// evaluator: nothing about the data is kept between calls.
DatastoreInspectorContext& Context();

template <typename T>
using Handle = DatastoreInspectorContext::ObjectHandle<T>;
template <typename K>
using ObjectList = DatastoreInspectorContext::ObjectList<K>;

// ---- Texts, numbers and times ----

// A text of a stored record, handed over in place (it outlives the value).
inline inspector_string InPlace(const std::string& text) { return inspector_string{text.data(), text.size()}; }
// A text that will not outlive the evaluator (held by a holder, or built),
// copied into memory the evaluation owns.
inline inspector_string Copied(std::string_view text) {
    return MakeInspectorString(text.data(), text.data() + text.size());
}
inline std::string_view ViewOf(const inspector_string& text) { return std::string_view(text.text, text.length); }

inline integer FromUnsigned(std::uint32_t value) { return static_cast<integer>(value); }

// Seconds since 1970 UTC (or of an interval) as engine times: whole
// microseconds, truncated toward zero; and back.
moment MomentOfSeconds(double seconds);
time_interval IntervalOfSeconds(double seconds);
double SecondsOf(const moment& time);
double SecondsOf(const time_interval& interval);
inline moment MomentOf(const Instant& instant) { return AsMoment(instant); }
inline moment MomentOf(const ZonedTime& time) { return AsMoment(Instant::FromZonedTime(time)); }
inspector_date DateOf(const Date& date);
time_of_day TimeOfDayOf(const TimeOfDay& time);

// Fingerprints: each 32-bit number as its own 4 bytes, texts as their bytes.
inline void Feed(Fingerprinter& fingerprinter, std::uint32_t value) {
    Fingerprint_Byte_Range(fingerprinter, &value, &value + 1);
}
inline void FeedText(Fingerprinter& fingerprinter, std::string_view text) {
    Fingerprint_Byte_Range(fingerprinter, text.data(), text.data() + text.size());
}

// ---- The one constructor of each object value ----
// Each copies the identity and asks the context for the record, which fails
// with NoSuchObject when the data has no such object.

ActionValue MakeAction(DatastoreInspectorContext& context, const ActionObject& id);
PatchelValue MakePatchel(DatastoreInspectorContext& context, const PatchelObject& id);
PropertyValue MakeProperty(DatastoreInspectorContext& context, const PropertyObject& id);
UserValue MakeUser(DatastoreInspectorContext& context, const UserObject& id);
// plain: made by the "vnt site" list (it decides which Patchels the master
// action site holds).
SiteValue MakeSite(DatastoreInspectorContext& context, const SiteObject& id, bool plain);
ComputerGroupValue MakeComputerGroup(DatastoreInspectorContext& context, const PatchelObject& id);
FilterValue MakeFilter(DatastoreInspectorContext& context, const NumberedObject& id);
ActivationValue MakeActivation(DatastoreInspectorContext& context, const NumberedObject& id);
WizardValue MakeWizard(DatastoreInspectorContext& context, const WizardObject& id);
AssetValue MakeAsset(DatastoreInspectorContext& context, const NumberedObject& id);

// The computer's result for the property (access hint as the caller's Part
// says); NoSuchObject when it has none, or the two are in other databases.
PropertyResultValue MakePropertyResult(DatastoreInspectorContext& context, const PropertyObject& property,
                                       const ComputerObject& computer, std::int32_t hint);
ActionResultValue MakeActionResult(DatastoreInspectorContext& context, const ActionObject& action,
                                   const ComputerObject& computer);

// The stored result of a computer's reserved property, with the access hint
// of reserved reads (2); null when it has none.
RetrievedPropertyResultPtr ReservedResult(DatastoreInspectorContext& context, const ComputerObject& computer,
                                          std::int32_t reservedNumber);

// ---- The registrations ----

// Holds registrations in the order they were made and undoes them in the
// reverse order when it is destroyed (or when adding one fails).
class RegistrationList {
public:
    RegistrationList() = default;
    RegistrationList(const RegistrationList&) = delete;
    RegistrationList& operator=(const RegistrationList&) = delete;
    ~RegistrationList() { Clear(); }

    void Clear() {
        while (!entries_.empty()) entries_.pop_back();
    }
    std::size_t Size() const { return entries_.size(); }

    void Type(const char* name, std::size_t valueSize, InspectorDestroyValue destroy,
              InspectorFingerprintValue fingerprint = nullptr) {
        Add<TypeRegistration>(name, valueSize, destroy, nullptr, fingerprint);
    }
    // Properties and walks give the record a find names them by.
    template <typename R, typename I = NoValue, typename O = NoValue>
    const void* Property(const char* singular, const char* plural, const char* index, const char* object,
                         const char* result, typename PropertyRegistration<R, I, O>::Evaluator evaluator) {
        return Add<PropertyRegistration<R, I, O>>(singular, plural, index, object, result, evaluator).Record();
    }
    template <typename S, typename R, typename I = NoValue, typename O = NoValue>
    const void* Iterated(const char* singular, const char* plural, const char* index, const char* object,
                         const char* result, typename IteratedPropertyRegistration<S, R, I, O>::Step start,
                         typename IteratedPropertyRegistration<S, R, I, O>::Step next) {
        return Add<IteratedPropertyRegistration<S, R, I, O>>(singular, plural, index, object, result, start, next)
            .Record();
    }
    // A walk's find by a key property, both registered before it.
    template <typename S, typename R, typename K>
    void Find(const void* walk, const void* key, typename IteratedPropertyFindRegistration<S, R, K>::Step start,
              typename IteratedPropertyFindRegistration<S, R, K>::Step next) {
        Add<IteratedPropertyFindRegistration<S, R, K>>(walk, key, start, next);
    }
    // An aggregate of this library: start, add and result; the other three
    // entry points only raise NoSuchObject.
    template <typename S, typename R, typename I, typename E>
    void Aggregate(const char* singular, const char* plural, const char* index, const char* element, const char* result,
                   typename AggregatePropertyRegistration<S, R, I, E>::Operation start,
                   typename AggregatePropertyRegistration<S, R, I, E>::Operation add,
                   typename AggregatePropertyRegistration<S, R, I, E>::Operation finish) {
        Add<AggregatePropertyRegistration<S, R, I, E>>(singular, plural, index, element, result, start, nullptr, add,
                                                       nullptr, finish, nullptr);
    }
    template <typename R, typename O>
    void Unary(int code, const char* operand, const char* result, R* (*evaluator)(R*, const O*)) {
        Add<UnaryOperatorRegistration<R, O>>(code, operand, result, evaluator);
    }
    template <typename R, typename L, typename Rt>
    void Binary(int code, const char* left, const char* right, const char* result,
                R* (*evaluator)(R*, const L*, const Rt*)) {
        Add<BinaryOperatorRegistration<R, L, Rt>>(code, left, right, result, evaluator);
    }
    template <typename R, typename O>
    void Cast(const char* name, const char* source, const char* result, R* (*evaluator)(R*, const O*)) {
        Add<CastRegistration<R, O>>(name, source, result, evaluator);
    }

private:
    struct EntryBase {
        virtual ~EntryBase() = default;
    };
    template <typename T>
    struct Entry : EntryBase {
        template <typename... Args>
        explicit Entry(Args&&... args) : registration(std::forward<Args>(args)...) {}
        T registration;
    };

    template <typename T, typename... Args>
    T& Add(Args&&... args) {
        try {
            auto entry = std::make_unique<Entry<T>>(std::forward<Args>(args)...);
            T& registration = entry->registration;
            entries_.push_back(std::move(entry));
            return registration;
        } catch (...) {
            Clear();
            throw;
        }
    }

    std::vector<std::unique_ptr<EntryBase>> entries_;
};

}  // namespace SessionInspect
