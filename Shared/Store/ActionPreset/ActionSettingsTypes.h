#pragma once
// The value types of action settings: the enumerations with their texts, the
// 21 interval choices and the day names of the week.
//
// Each enumeration has a pair of conversions, <Type>ToText and
// <Type>FromText, with exact, case-sensitive texts; a value outside the list
// (either way) raises the type's own exception.

#include <cstdint>
#include <optional>
#include <string>

#include "Sharewell/Base/ConstData.h"
#include "Sharewell/Base/Exceptions.h"
#include "Sharewell/Time/Instant.h"

enum class ActionDeadlineBehavior : std::int32_t { ForceToRun = 0, RunAutomatically = 1 };
enum class PreActionDeadlineType : std::int32_t { Interval = 0, Absolute = 1 };
enum class ActiveUserRequirement : std::int32_t { NoRequirement = 0, RequireUser = 1, RequireNoUser = 2 };
enum class ActiveUserType : std::int32_t { AllUsers = 0, LocalUsers = 1, UsersOfGroups = 2 };
enum class RetryWaitBehavior : std::int32_t { WaitForInterval = 0, WaitForReboot = 1 };
enum class PostActionBehavior : std::int32_t { Nothing = 0, Restart = 1, Shutdown = 2 };

VNT_DECLARE_EXCEPTION(UnknownActionDeadlineBehavior, DebuggableException);
VNT_DECLARE_EXCEPTION(UnknownPreActionDeadlineType, DebuggableException);
VNT_DECLARE_EXCEPTION(UnknownActiveUserRequirement, DebuggableException);
VNT_DECLARE_EXCEPTION(UnknownActiveUserType, DebuggableException);
VNT_DECLARE_EXCEPTION(UnknownRetryWaitBehavior, DebuggableException);
VNT_DECLARE_EXCEPTION(UnknownPostActionBehavior, DebuggableException);

const char* ActionDeadlineBehaviorToText(ActionDeadlineBehavior value);
ActionDeadlineBehavior ActionDeadlineBehaviorFromText(ConstData text);
const char* PreActionDeadlineTypeToText(PreActionDeadlineType value);
PreActionDeadlineType PreActionDeadlineTypeFromText(ConstData text);
const char* ActiveUserRequirementToText(ActiveUserRequirement value);
ActiveUserRequirement ActiveUserRequirementFromText(ConstData text);
const char* ActiveUserTypeToText(ActiveUserType value);
ActiveUserType ActiveUserTypeFromText(ConstData text);
const char* RetryWaitBehaviorToText(RetryWaitBehavior value);
RetryWaitBehavior RetryWaitBehaviorFromText(ConstData text);
const char* PostActionBehaviorToText(PostActionBehavior value);
PostActionBehavior PostActionBehaviorFromText(ConstData text);

// An index 0 to 20 into the fixed durations from 1 minute to 30 days.
using IntervalChoice = std::uint32_t;
using OptionalIntervalChoice = std::optional<IntervalChoice>;

constexpr IntervalChoice kIntervalChoiceCount = 21;

// The duration of a choice; an index outside 0 to 20 gives 1 minute.
TimeInterval IntervalChoiceToDuration(IntervalChoice choice);
// The first choice whose duration equals the interval exactly; 0 when none.
IntervalChoice DurationToIntervalChoice(TimeInterval duration);
// The choice whose name ("1 minute" ... "30 days") equals the text exactly; 0
// when none does.
IntervalChoice IntervalChoiceFromName(ConstData name);
const char* IntervalChoiceName(IntervalChoice choice);

// The day of a three-letter name, "Sun" to "Sat" for 0 to 6 (the names of
// DayOfWeekName in Sharewell/Time/TimeText.h); 0 for any other name.
std::uint32_t DayOfWeekFromName(ConstData name);
