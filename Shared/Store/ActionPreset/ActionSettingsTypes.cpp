#include "Store/ActionPreset/ActionSettingsTypes.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string_view>

namespace {

template <typename Enum, typename Failure, std::size_t N>
const char* EnumToText(Enum value, const std::array<const char*, N>& texts) {
    const auto index = static_cast<std::int32_t>(value);
    if (index < 0 || static_cast<std::size_t>(index) >= N) throw Failure();
    return texts[static_cast<std::size_t>(index)];
}

template <typename Enum, typename Failure, std::size_t N>
Enum EnumFromText(ConstData text, const std::array<const char*, N>& texts) {
    for (std::size_t index = 0; index < N; ++index)
        if (text.view() == texts[index]) return static_cast<Enum>(index);
    throw Failure();
}

constexpr std::array<const char*, 2> kDeadlineBehaviors = {"ForceToRun", "RunAutomatically"};
constexpr std::array<const char*, 2> kDeadlineTypes = {"Interval", "Absolute"};
constexpr std::array<const char*, 3> kUserRequirements = {"NoRequirement", "RequireUser", "RequireNoUser"};
constexpr std::array<const char*, 3> kUserTypes = {"AllUsers", "LocalUsers", "UsersOfGroups"};
constexpr std::array<const char*, 2> kRetryWaits = {"WaitForInterval", "WaitForReboot"};
constexpr std::array<const char*, 3> kPostActions = {"Nothing", "Restart", "Shutdown"};

struct IntervalChoiceEntry {
    const char* name;
    TimeInterval duration;
};

constexpr std::array<IntervalChoiceEntry, kIntervalChoiceCount> kIntervalChoices = {{
    {"1 minute", TimeInterval::Minutes(1)},    {"2 minutes", TimeInterval::Minutes(2)},
    {"3 minutes", TimeInterval::Minutes(3)},   {"4 minutes", TimeInterval::Minutes(4)},
    {"5 minutes", TimeInterval::Minutes(5)},   {"10 minutes", TimeInterval::Minutes(10)},
    {"15 minutes", TimeInterval::Minutes(15)}, {"30 minutes", TimeInterval::Minutes(30)},
    {"1 hour", TimeInterval::Hours(1)},        {"2 hours", TimeInterval::Hours(2)},
    {"4 hours", TimeInterval::Hours(4)},       {"6 hours", TimeInterval::Hours(6)},
    {"8 hours", TimeInterval::Hours(8)},       {"12 hours", TimeInterval::Hours(12)},
    {"1 day", TimeInterval::Days(1)},          {"2 days", TimeInterval::Days(2)},
    {"3 days", TimeInterval::Days(3)},         {"5 days", TimeInterval::Days(5)},
    {"7 days", TimeInterval::Days(7)},         {"15 days", TimeInterval::Days(15)},
    {"30 days", TimeInterval::Days(30)},
}};

constexpr std::array<const char*, 7> kDayNames = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};

}  // namespace

const char* ActionDeadlineBehaviorToText(ActionDeadlineBehavior value) {
    return EnumToText<ActionDeadlineBehavior, UnknownActionDeadlineBehavior>(value, kDeadlineBehaviors);
}
ActionDeadlineBehavior ActionDeadlineBehaviorFromText(ConstData text) {
    return EnumFromText<ActionDeadlineBehavior, UnknownActionDeadlineBehavior>(text, kDeadlineBehaviors);
}
const char* PreActionDeadlineTypeToText(PreActionDeadlineType value) {
    return EnumToText<PreActionDeadlineType, UnknownPreActionDeadlineType>(value, kDeadlineTypes);
}
PreActionDeadlineType PreActionDeadlineTypeFromText(ConstData text) {
    return EnumFromText<PreActionDeadlineType, UnknownPreActionDeadlineType>(text, kDeadlineTypes);
}
const char* ActiveUserRequirementToText(ActiveUserRequirement value) {
    return EnumToText<ActiveUserRequirement, UnknownActiveUserRequirement>(value, kUserRequirements);
}
ActiveUserRequirement ActiveUserRequirementFromText(ConstData text) {
    return EnumFromText<ActiveUserRequirement, UnknownActiveUserRequirement>(text, kUserRequirements);
}
const char* ActiveUserTypeToText(ActiveUserType value) {
    return EnumToText<ActiveUserType, UnknownActiveUserType>(value, kUserTypes);
}
ActiveUserType ActiveUserTypeFromText(ConstData text) {
    return EnumFromText<ActiveUserType, UnknownActiveUserType>(text, kUserTypes);
}
const char* RetryWaitBehaviorToText(RetryWaitBehavior value) {
    return EnumToText<RetryWaitBehavior, UnknownRetryWaitBehavior>(value, kRetryWaits);
}
RetryWaitBehavior RetryWaitBehaviorFromText(ConstData text) {
    return EnumFromText<RetryWaitBehavior, UnknownRetryWaitBehavior>(text, kRetryWaits);
}
const char* PostActionBehaviorToText(PostActionBehavior value) {
    return EnumToText<PostActionBehavior, UnknownPostActionBehavior>(value, kPostActions);
}
PostActionBehavior PostActionBehaviorFromText(ConstData text) {
    return EnumFromText<PostActionBehavior, UnknownPostActionBehavior>(text, kPostActions);
}

TimeInterval IntervalChoiceToDuration(IntervalChoice choice) {
    if (choice >= kIntervalChoiceCount) return kIntervalChoices[0].duration;
    return kIntervalChoices[choice].duration;
}

IntervalChoice DurationToIntervalChoice(TimeInterval duration) {
    for (IntervalChoice choice = 0; choice < kIntervalChoiceCount; ++choice)
        if (kIntervalChoices[choice].duration == duration) return choice;
    return 0;
}

IntervalChoice IntervalChoiceFromName(ConstData name) {
    for (IntervalChoice choice = 0; choice < kIntervalChoiceCount; ++choice)
        if (name.view() == kIntervalChoices[choice].name) return choice;
    return 0;
}

const char* IntervalChoiceName(IntervalChoice choice) {
    return choice < kIntervalChoiceCount ? kIntervalChoices[choice].name : kIntervalChoices[0].name;
}

std::uint32_t DayOfWeekFromName(ConstData name) {
    for (std::uint32_t day = 0; day < kDayNames.size(); ++day)
        if (name.view() == kDayNames[day]) return day;
    return 0;
}
