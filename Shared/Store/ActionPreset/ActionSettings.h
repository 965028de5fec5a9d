#pragma once
// Everything an operator can set about how an action runs on an agent apart
// from its script and relevance: the message before the action and its
// deadline, the running message, time and day constraints, the users that
// must be logged on, reapplication, retries, temporal distribution, the
// restart or shutdown after the action, the offer texts, and lock flags.
//
// Every member except the change signal, the locks, BaseTime, StartTime,
// EndTime, the three offsets and WhosePropertyID has a setter Set<Member>
// that stores a different value and then fires the change signal once; an
// equal value changes nothing and fires nothing. The document readers assign
// members directly through MutableValues (no signal).
//
// Times: the three offsets (deadline, start, end) are intervals from
// BaseTime, the issue time of an action. They are true differences between
// instants, so the same settings give the same offsets on servers in any
// time zone.

#include "Sharewell/Threads/Signal.h"

#include <cstdint>
#include <optional>
#include <set>
#include <string>

#include "Sharewell/Time/Date.h"
#include "Sharewell/Time/Instant.h"
#include "Sharewell/Time/ZonedTime.h"
#include "Store/ActionPreset/ActionSettingsLocks.h"
#include "Store/ActionPreset/ActionSettingsTypes.h"
#include "Store/ActionPreset/UIGroupConstraint.h"

using DayOfWeekSet = std::set<std::uint32_t>;  // 0 = Sunday .. 6 = Saturday

// The settable members: (type, name).
#define VNT_ACTION_SETTINGS_SETTABLE(X)                       \
    X(bool, PreActionShowUI)                                  \
    X(std::string, ActionUITitle)                             \
    X(std::string, PreActionText)                             \
    X(bool, AskToSaveWork)                                    \
    X(bool, ShowActionButton)                                 \
    X(bool, ShowCancelButton)                                 \
    X(::ActionDeadlineBehavior, DeadlineBehavior)             \
    X(::PreActionDeadlineType, DeadlineType)                  \
    X(IntervalChoice, DeadlineInterval)                       \
    X(bool, ShowConfirmation)                                 \
    X(std::string, Confirmation)                              \
    X(OptionalIntervalChoice, PreActionPostponementInterval)  \
    X(OptionalIntervalChoice, PreActionTimeoutInterval)       \
    X(::ActiveUserRequirement, ActiveUserRequirement)         \
    X(::ActiveUserType, ActiveUserType)                       \
    X(UIGroupConstraintList, UIGroupConstraints)              \
    X(bool, HasTimeRange)                                     \
    X(bool, HasStartTime)                                     \
    X(bool, HasEndTime)                                       \
    X(bool, HasDayOfWeekConstraint)                           \
    X(DayOfWeekSet, DayOfWeekConstraint)                      \
    X(bool, HasWhose)                                         \
    X(std::string, WhoseProperty)                             \
    X(std::string, WhoseRelation)                             \
    X(std::string, WhoseValue)                                \
    X(bool, Reapply)                                          \
    X(bool, HasReapplyLimit)                                  \
    X(std::uint32_t, ReapplyLimit)                            \
    X(bool, HasReapplyInterval)                               \
    X(IntervalChoice, ReapplyInterval)                        \
    X(bool, HasRetry)                                         \
    X(std::uint32_t, RetryCount)                              \
    X(::RetryWaitBehavior, RetryWaitBehavior)                 \
    X(IntervalChoice, RetryWaitInterval)                      \
    X(bool, HasTemporalDistribution)                          \
    X(TimeInterval, TemporalDistribution)                     \
    X(bool, HasRunningMessage)                                \
    X(std::string, RunningMessageText)                        \
    X(bool, ContinueOnErrors)                                 \
    X(::PostActionBehavior, PostActionBehavior)               \
    X(bool, AllowCancel)                                      \
    X(::ActionDeadlineBehavior, PostActionDeadlineBehavior)   \
    X(IntervalChoice, PostActionDeadlineInterval)             \
    X(std::string, PostActionTitle)                           \
    X(std::string, PostActionText)                            \
    X(OptionalIntervalChoice, PostActionPostponementInterval) \
    X(OptionalIntervalChoice, PostActionTimeoutInterval)      \
    X(bool, IsOffer)                                          \
    X(std::string, OfferCategory)                             \
    X(std::string, OfferDescriptionHTML)

// The values of a settings record, without its signal and locks.
struct ActionSettingsValues {
#define VNT_DECLARE_MEMBER(Type, Name) Type Name{};
    VNT_ACTION_SETTINGS_SETTABLE(VNT_DECLARE_MEMBER)
#undef VNT_DECLARE_MEMBER
    TimeOfDay StartTime;
    TimeOfDay EndTime;
    TimeInterval DeadlineOffset;
    TimeInterval StartDateTimeOffset;
    TimeInterval EndDateTimeOffset;
    ZonedTime BaseTime;
    std::optional<std::uint32_t> WhosePropertyID;

    bool operator==(const ActionSettingsValues&) const = default;
};

class ActionSettings {
public:
    using ChangeSignal = Signal<void()>;

    // BaseTime is now, at the local UTC offset; then the defaults.
    ActionSettings();
    // BaseTime is the given time (an action's issue time); then the defaults.
    explicit ActionSettings(const ZonedTime& baseTime);
    // A copy has its own signal without connections, the values and its own
    // copy of the locks.
    ActionSettings(const ActionSettings& other);
    // Copies the values and the locks; the signal and its connections stay,
    // and nothing fires.
    ActionSettings& operator=(const ActionSettings& other);

    ChangeSignal& GetChangeSignal() { return changed_; }

    // Every member listed with a default to that default, then one signal.
    // The locks, BaseTime, WhosePropertyID and the four legacy interval
    // choices are left as they are.
    void SetDefaults();

#define VNT_DECLARE_ACCESSORS(Type, Name)                  \
    const Type& Get##Name() const { return values_.Name; } \
    void Set##Name(const Type& value) {                    \
        if (values_.Name == value) return;                 \
        values_.Name = value;                              \
        changed_();                                        \
    }
    VNT_ACTION_SETTINGS_SETTABLE(VNT_DECLARE_ACCESSORS)
#undef VNT_DECLARE_ACCESSORS

    const TimeOfDay& GetStartTime() const { return values_.StartTime; }
    const TimeOfDay& GetEndTime() const { return values_.EndTime; }
    TimeInterval GetDeadlineOffset() const { return values_.DeadlineOffset; }
    TimeInterval GetStartDateTimeOffset() const { return values_.StartDateTimeOffset; }
    TimeInterval GetEndDateTimeOffset() const { return values_.EndDateTimeOffset; }
    const ZonedTime& GetBaseTime() const { return values_.BaseTime; }
    const std::optional<std::uint32_t>& GetWhosePropertyID() const { return values_.WhosePropertyID; }

    // Stores both times; one signal when either differs.
    void SetTimeRange(const TimeOfDay& start, const TimeOfDay& end);
    // Store the offset of an absolute time from BaseTime (whole seconds) when
    // it differs.
    void SetDeadlineTime(const ZonedTime& time);
    void SetStartDateTime(const ZonedTime& time);
    void SetEndDateTime(const ZonedTime& time);
    // Stores the time when it is another instant.
    void SetBaseTime(const ZonedTime& time);

    // The absolute time an offset stands for (BaseTime plus the offset in
    // whole seconds), shown at the local UTC offset.
    ZonedTime GetTimeFromOffset(TimeInterval offset) const;
    // The same instant, for comparisons.
    Instant GetInstantFromOffset(TimeInterval offset) const;

    // Turns the legacy postponement and time-out choices into the deadline
    // settings, through the setters.
    void NormalizeLegacyDeadlines();

    const std::optional<ActionSettingsLocks>& GetLocks() const { return locks_; }
    std::optional<ActionSettingsLocks>& MutableLocks() { return locks_; }

    const ActionSettingsValues& Values() const { return values_; }
    // For the document readers: members assigned through this fire nothing.
    ActionSettingsValues& MutableValues() { return values_; }

    // Bytes held outside the record: the lengths of its texts and of the
    // user-group constraints.
    std::uint32_t EstimateHeapUsage() const;

private:
    ActionSettingsValues values_;
    std::optional<ActionSettingsLocks> locks_;
    ChangeSignal changed_;
};

// The default texts of new settings.
namespace ActionSettingsDefaults {
extern const char* const kActionUITitle;
extern const char* const kPreActionText;
extern const char* const kConfirmation;
extern const char* const kRunningMessageText;
extern const char* const kPostActionTitle;
extern const char* const kPostActionText;
extern const char* const kOfferCategory;
extern const char* const kOfferDescriptionHTML;
}  // namespace ActionSettingsDefaults
