#include "Store/Action/Action.h"

#include <boost/regex.hpp>

#include <functional>
#include <map>
#include <string_view>

#include "Sharewell/Base/ModuleVersion.h"
#include "Sharewell/Base/Numerals.h"
#include "Sharewell/Base/TextCompare.h"
#include "Sharewell/Log/RequirementCheck.h"
#include "Sharewell/Time/TimeText.h"
#include "Store/ActionPreset/UIGroupConstraint.h"

namespace {

constexpr const char* kShellScriptType = "application/x-patchel-windows-shell";
constexpr const char* kLineNumberTemplate =
    "not exists last active line number of action ACTIONID or last active line number of action ACTIONID <= ";
constexpr const char* kActiveTimeTemplate = "not exists last active time of action ACTIONID";

// What the field pass keeps for the steps after it.
struct ParseState {
    Action& action;
    ActionSettings& settings;
    const DatabaseObject& object;
    std::optional<std::string> retryDelay;
    std::optional<std::string> retryDelayRelevance;
    std::optional<std::string> defaultCustomRelevance;  // raw UTF-8
    std::optional<std::string> creationVersion;
};

struct Row {
    const DatabaseField& field;
    std::string raw;   // the contents as stored (UTF-8)
    std::string text;  // the contents in the program's code page
    bool yes;          // the contents are exactly "Yes"
    bool isTrue;       // the contents are exactly "true"
};

std::uint32_t Number(const Row& row) { return ParseUInt32Numeral(row.raw); }
std::uint64_t Number64(const Row& row) { return ParseUInt64Numeral(row.raw); }
IntervalChoice ChoiceOfSeconds(const Row& row) {
    return DurationToIntervalChoice(TimeInterval::Seconds(static_cast<std::int64_t>(Number64(row))));
}
ZonedTime TimeOfSeconds(const Row& row) {
    return ZonedTime::FromInstant(Instant() + TimeInterval::Seconds(static_cast<std::int64_t>(Number64(row))), 0);
}
IntervalChoice ChoiceOfName(const Row& row) { return IntervalChoiceFromName(row.text); }
std::uint32_t NumberAt(const std::string& text, std::size_t position, std::size_t length) {
    return ParseUInt32Numeral(position < text.size()
                                  ? ConstData(text.data() + position, std::min(length, text.size() - position))
                                  : ConstData());
}

}  // namespace

// The parse rules by field name; each is applied once per row, so for plain
// values the last row wins. Names are compared byte by byte with case.
class ActionRecordFields {
public:
    using Rule = std::function<void(ParseState&, const Row&)>;
    static const std::map<std::string_view, Rule>& Rules();
    static void Parse(Action& action, const DatabaseObject& object);
    static void ParseManagementRights(SingleAction& action, const DatabaseObject& object);
};

const std::map<std::string_view, ActionRecordFields::Rule>& ActionRecordFields::Rules() {
    static const std::map<std::string_view, Rule> rules = {
        {"IncludeInRelevance", [](ParseState& s, const Row& r) { s.action.includeInRelevance_ = r.yes; }},
        {"IsComputerGroupAction",
         [](ParseState& s, const Row& r) {
             if (r.yes) s.action.kind_ = ActionKind::ComputerGroup;
             s.action.urgent_ = s.action.urgent_ || r.yes;
         }},
        {"IsLockAction",
         [](ParseState& s, const Row& r) {
             s.action.urgent_ = s.action.urgent_ || r.yes;
             s.action.isLock_ = s.action.isLock_ || r.yes;
         }},
        {"IsManagementRightsAction",
         [](ParseState& s, const Row& r) {
             if (r.yes) s.action.kind_ = ActionKind::ManagementRights;
             s.action.urgent_ = s.action.urgent_ || r.yes;
         }},
        {"IsMultipleActionGroupMember",
         [](ParseState& s, const Row& r) {
             const std::int32_t kind = s.action.kind_;
             if (r.yes && !(kind >= ActionKind::GroupStart && kind <= ActionKind::PostGroup))
                 s.action.kind_ = ActionKind::GroupMember;
         }},
        {"IsPostGroupAction",
         [](ParseState& s, const Row& r) {
             if (r.yes) s.action.kind_ = ActionKind::PostGroup;
         }},
        {"IsPreGroupAction",
         [](ParseState& s, const Row& r) {
             if (r.yes) s.action.kind_ = ActionKind::PreGroup;
         }},
        {"IsStartEndAction",
         [](ParseState& s, const Row& r) {
             if (r.yes)
                 s.action.kind_ =
                     s.action.GetDisplayName() == "Start Action" ? ActionKind::GroupStart : ActionKind::GroupEnd;
         }},
        {"IsSubscriptionAction",
         [](ParseState& s, const Row& r) {
             if (r.yes) s.action.kind_ = ActionKind::Subscription;
         }},
        {"IsUrgent", [](ParseState& s, const Row& r) { s.action.urgent_ = s.action.urgent_ || r.yes; }},
        {"ActionDependency", [](ParseState& s, const Row& r) { s.action.dependencies_.insert(Number(r)); }},
        {"ActionParameter",
         [](ParseState& s, const Row& r) {
             static const boost::regex pattern("\"(.*)\"=\"(.*)\"", boost::regex::perl | boost::regex::mod_s);
             boost::smatch match;
             if (boost::regex_match(r.text, match, pattern)) s.action.parameters_.emplace(match[1].str(), match[2].str());
         }},
        {"StartEndMiddleActions",
         [](ParseState& s, const Row& r) {
             s.action.startEndMiddleActions_.clear();
             std::size_t start = 0;
             for (;;) {
                 const std::size_t comma = r.raw.find(',', start);
                 const std::size_t end = comma == std::string::npos ? r.raw.size() : comma;
                 s.action.startEndMiddleActions_.insert(ParseUInt32Numeral(ConstData(r.raw.data() + start, end - start)));
                 if (comma == std::string::npos) break;
                 start = comma + 1;
             }
         }},
        {"____EmbeddedActionType",
         [](ParseState& s, const Row& r) {
             if (r.field.Number == 1) s.action.actionScript_.mimeType = r.text;
         }},
        {"ActiveUserRelevance",
         [](ParseState& s, const Row& r) {
             if (r.text == "exists current user") {
                 s.settings.SetActiveUserRequirement(ActiveUserRequirement::RequireUser);
             } else if (r.text == "not exists current user") {
                 s.settings.SetActiveUserRequirement(ActiveUserRequirement::RequireNoUser);
             } else {
                 const bool fieldTextIsTrue = r.isTrue;
                 REQUIREMENT(fieldTextIsTrue);
                 s.settings.SetActiveUserRequirement(ActiveUserRequirement::NoRequirement);
             }
         }},
        {"CancelButton", [](ParseState& s, const Row& r) { s.settings.SetShowCancelButton(r.yes); }},
        {"DateRange",
         [](ParseState& s, const Row& r) {
             const Date first{static_cast<std::uint8_t>(NumberAt(r.raw, 3, 2)), static_cast<std::int32_t>(NumberAt(r.raw, 0, 2)),
                              static_cast<std::int32_t>(NumberAt(r.raw, 6, 4))};
             const Date last{static_cast<std::uint8_t>(NumberAt(r.raw, 14, 2)),
                             static_cast<std::int32_t>(NumberAt(r.raw, 11, 2)),
                             static_cast<std::int32_t>(NumberAt(r.raw, 17, 4))};
             s.action.dateRange_ = std::make_pair(first, last);
         }},
        {"DaysOfWeek",
         [](ParseState& s, const Row& r) {
             s.settings.SetHasDayOfWeekConstraint(true);
             DayOfWeekSet days;
             for (int day = 0; day < 7; ++day)
                 if (r.text.find(DayOfWeekName(day)) != std::string::npos) days.insert(static_cast<std::uint32_t>(day));
             s.settings.SetDayOfWeekConstraint(days);
         }},
        {"DefaultCustomRelevance", [](ParseState& s, const Row& r) { s.defaultCustomRelevance = r.raw; }},
        {"EmbeddedAction",
         [](ParseState& s, const Row& r) {
             if (r.field.Number == 1) s.action.actionScript_.text = r.text;
         }},
        {"EndTime",
         [](ParseState& s, const Row& r) {
             s.settings.SetHasEndTime(true);
             s.settings.SetEndDateTime(TimeOfSeconds(r));
         }},
        {"ExpirationTime", [](ParseState& s, const Row& r) { s.action.expirationTime_ = TimeOfSeconds(r); }},
        {"ForceRestartDelay",
         [](ParseState& s, const Row&) {
             s.settings.SetPostActionBehavior(PostActionBehavior::Restart);
             s.settings.SetPostActionDeadlineBehavior(ActionDeadlineBehavior::RunAutomatically);
         }},
        {"ForceShutdownDelay",
         [](ParseState& s, const Row&) {
             s.settings.SetPostActionBehavior(PostActionBehavior::Shutdown);
             s.settings.SetPostActionDeadlineBehavior(ActionDeadlineBehavior::RunAutomatically);
         }},
        {"MessagePostponementDelay",
         [](ParseState& s, const Row& r) { s.settings.SetPreActionPostponementInterval(ChoiceOfSeconds(r)); }},
        {"MessageText", [](ParseState& s, const Row& r) { s.settings.SetPreActionText(r.text); }},
        {"MessageTimeoutDelay",
         [](ParseState& s, const Row& r) { s.settings.SetPreActionTimeoutInterval(ChoiceOfSeconds(r)); }},
        {"MessageTitle", [](ParseState& s, const Row& r) { s.settings.SetActionUITitle(r.text); }},
        {"ReapplyInterval",
         [](ParseState& s, const Row& r) {
             s.settings.SetHasReapplyInterval(true);
             s.settings.SetReapplyInterval(ChoiceOfSeconds(r));
         }},
        {"Relevance",
         [](ParseState& s, const Row& r) {
             if (r.field.Number == 1) s.action.relevance_ = CompressedCString::CompressedCStringFromText(r.raw);
         }},
        {"RestartAfterAction",
         [](ParseState& s, const Row& r) {
             if (r.yes) s.settings.SetPostActionBehavior(PostActionBehavior::Restart);
         }},
        {"RestartShutdownAllowCancel", [](ParseState& s, const Row& r) { s.settings.SetAllowCancel(r.yes); }},
        {"RestartShutdownMessageText", [](ParseState& s, const Row& r) { s.settings.SetPostActionText(r.text); }},
        {"RestartShutdownMessageTitle", [](ParseState& s, const Row& r) { s.settings.SetPostActionTitle(r.text); }},
        {"RestartShutdownPostponeDelay",
         [](ParseState& s, const Row& r) { s.settings.SetPostActionPostponementInterval(ChoiceOfSeconds(r)); }},
        {"RetryCount",
         [](ParseState& s, const Row& r) {
             if (r.raw.empty()) return;
             s.settings.SetHasRetry(r.raw != "0");
             s.settings.SetRetryCount(Number(r));
         }},
        {"RetryDelay", [](ParseState& s, const Row& r) { s.retryDelay = r.text; }},
        {"RetryDelayRelevance", [](ParseState& s, const Row& r) { s.retryDelayRelevance = r.raw; }},
        {"RunningMessageText", [](ParseState& s, const Row& r) { s.settings.SetRunningMessageText(r.text); }},
        {"ShowActionButton", [](ParseState& s, const Row& r) { s.settings.SetShowActionButton(r.yes); }},
        {"ShowMessage", [](ParseState& s, const Row& r) { s.settings.SetPreActionShowUI(r.yes); }},
        {"ShowRunningMessage", [](ParseState& s, const Row& r) { s.settings.SetHasRunningMessage(r.yes); }},
        {"ShutdownAfterAction",
         [](ParseState& s, const Row& r) {
             if (r.yes) s.settings.SetPostActionBehavior(PostActionBehavior::Shutdown);
         }},
        {"SourcePatchelId",
         [](ParseState& s, const Row& r) {
             if (r.raw == "0") return;
             const std::uint32_t id = Number(r);
             if (id == 4294967295u) return;
             s.action.hasSourcePatchelID_ = true;
             s.action.sourcePatchelID_ = id;
         }},
        {"SourcePatchelName", [](ParseState& s, const Row& r) { s.action.sourcePatchelName_ = r.text; }},
        {"SourceSiteName", [](ParseState& s, const Row& r) { s.action.sourceSiteName_ = r.text; }},
        {"SourceSiteURL", [](ParseState& s, const Row& r) { s.action.sourceSiteURL_ = r.text; }},
        {"StartTime",
         [](ParseState& s, const Row& r) {
             s.settings.SetHasStartTime(true);
             s.settings.SetStartDateTime(TimeOfSeconds(r));
         }},
        {"SuccessCriteria",
         [](ParseState& s, const Row& r) { s.action.successCriteria_ = ParseActionSuccessCriteria(r.raw); }},
        {"TemporalDistributionPeriod",
         [](ParseState& s, const Row& r) {
             s.settings.SetHasTemporalDistribution(true);
             s.settings.SetTemporalDistribution(TimeInterval::Minutes(static_cast<std::int64_t>(Number(r))));
         }},
        {"TimeRange",
         [](ParseState& s, const Row& r) {
             s.settings.SetHasTimeRange(true);
             const TimeOfDay start{static_cast<std::uint8_t>(NumberAt(r.raw, 0, 2)),
                                   static_cast<std::uint8_t>(NumberAt(r.raw, 3, 2)), 0};
             const TimeOfDay end{static_cast<std::uint8_t>(NumberAt(r.raw, 6, 2)),
                                 static_cast<std::uint8_t>(NumberAt(r.raw, 9, 2)), 0};
             s.settings.SetTimeRange(start, end);
         }},
        {"TryCount",
         [](ParseState& s, const Row& r) {
             if (r.raw == "0") {
                 s.settings.SetReapply(true);
                 s.settings.SetHasReapplyLimit(false);
             } else if (r.raw == "1") {
                 s.settings.SetReapply(false);
             } else if (!r.raw.empty()) {
                 const std::uint32_t tries = Number(r);
                 s.settings.SetReapply(true);
                 s.settings.SetHasReapplyLimit(true);
                 s.settings.SetReapplyLimit(tries - 1);
             }
         }},
        {"WhoseHeadingName", [](ParseState& s, const Row& r) { s.settings.SetWhoseProperty(r.text); }},
        {"WhoseRelation", [](ParseState& s, const Row& r) { s.settings.SetWhoseRelation(r.text); }},
        {"WhoseRelevance",
         [](ParseState& s, const Row& r) {
             s.settings.SetHasWhose(!r.isTrue);
             s.action.whoseRelevance_ = r.text;
         }},
        {"WhoseValue", [](ParseState& s, const Row& r) { s.settings.SetWhoseValue(r.text); }},
        {"PreActionAskToSaveWork", [](ParseState& s, const Row& r) { s.settings.SetAskToSaveWork(r.yes); }},
        {"PreActionConfirmation",
         [](ParseState& s, const Row& r) {
             s.settings.SetShowConfirmation(true);
             s.settings.SetConfirmation(r.text);
         }},
        {"PreActionDeadlineBehavior",
         [](ParseState& s, const Row& r) { s.settings.SetDeadlineBehavior(ActionDeadlineBehaviorFromText(r.text)); }},
        {"PreActionDeadlineInterval",
         [](ParseState& s, const Row& r) {
             s.settings.SetDeadlineType(PreActionDeadlineType::Interval);
             s.settings.SetDeadlineInterval(ChoiceOfName(r));
         }},
        {"PreActionDeadlineOffsetSeconds",
         [](ParseState& s, const Row& r) {
             s.settings.SetDeadlineType(PreActionDeadlineType::Absolute);
             s.settings.SetDeadlineTime(TimeOfSeconds(r));
         }},
        {"PostActionDeadlineBehavior",
         [](ParseState& s, const Row& r) {
             s.settings.SetPostActionDeadlineBehavior(ActionDeadlineBehaviorFromText(r.text));
         }},
        {"PostActionDeadlineInterval",
         [](ParseState& s, const Row& r) { s.settings.SetPostActionDeadlineInterval(ChoiceOfName(r)); }},
        {"IsOffer", [](ParseState& s, const Row& r) { s.settings.SetIsOffer(r.yes); }},
        {"OfferDescriptionHTML", [](ParseState& s, const Row& r) { s.settings.SetOfferDescriptionHTML(r.text); }},
        {"OfferCategory", [](ParseState& s, const Row& r) { s.settings.SetOfferCategory(r.text); }},
        {"CreationVNTVersion", [](ParseState& s, const Row& r) { s.creationVersion = r.raw; }},
        {"ActiveUserType",
         [](ParseState& s, const Row& r) { s.settings.SetActiveUserType(ActiveUserTypeFromText(r.text)); }},
        {"UIGroups",
         [](ParseState& s, const Row& r) { s.settings.SetUIGroupConstraints(ParseUIGroupConstraints(r.raw)); }},
        {"ContinueOnErrors", [](ParseState& s, const Row& r) { s.settings.SetContinueOnErrors(r.yes); }},
        {"LockingExempt", [](ParseState& s, const Row& r) { s.action.lockingExempt_ = r.yes; }},
    };
    return rules;
}

void ActionRecordFields::Parse(Action& action, const DatabaseObject& object) {
    action.id_ = object.ID;
    action.name_ = object.Name;
    action.kind_ = object.IsAction() ? ActionKind::Plain : ActionKind::NotAnAction;
    action.parentID_ = object.ParentID;
    action.version_ = object.Version;

    const ZonedTime baseTime = action.smime_.HasTimeIssued() ? action.smime_.GetTimeIssued() : object.CreationTime;
    action.settings_ = std::make_unique<ActionSettings>(baseTime);
    ActionSettings& settings = *action.settings_;
    settings.SetPreActionShowUI(false);
    settings.SetShowConfirmation(false);
    settings.SetAskToSaveWork(false);
    settings.SetShowActionButton(false);
    settings.SetShowCancelButton(false);
    settings.SetHasRunningMessage(false);
    settings.SetHasStartTime(false);
    settings.SetHasEndTime(false);
    settings.SetHasTimeRange(false);
    settings.SetHasDayOfWeekConstraint(false);
    settings.SetHasWhose(false);
    settings.SetReapply(false);
    settings.SetHasReapplyLimit(false);
    settings.SetHasReapplyInterval(false);
    settings.SetHasRetry(false);
    settings.SetHasTemporalDistribution(false);
    settings.SetAllowCancel(false);
    settings.SetIsOffer(false);

    ParseState state{action, settings, object, {}, {}, {}, {}};
    if (!object.Fields.empty()) {
        const auto& rules = Rules();
        for (const DatabaseField& field : object.Fields) {
            auto rule = rules.find(field.Name);
            if (rule == rules.end()) continue;
            const Row row{field, field.Contents, field.GetText(), field.Contents == "Yes", field.Contents == "true"};
            rule->second(state, row);
        }
        if (state.retryDelay) {
            settings.SetHasRetry(true);
            settings.SetRetryWaitBehavior(RetryWaitBehavior::WaitForInterval);
            settings.SetRetryWaitInterval(IntervalChoiceFromName(*state.retryDelay));
        } else if (state.retryDelayRelevance) {
            if (*state.retryDelayRelevance == "true") {
                settings.SetHasRetry(false);
            } else {
                settings.SetHasRetry(true);
                settings.SetRetryWaitBehavior(RetryWaitBehavior::WaitForReboot);
            }
        } else {
            settings.SetHasRetry(false);
        }
    }

    if (state.defaultCustomRelevance && !state.defaultCustomRelevance->empty()) {
        const std::string& text = *state.defaultCustomRelevance;
        ActionSuccessCriteria& criteria = action.successCriteria_;
        if (text == action.relevance_.GetRawText()) {
            criteria.SetOption(SuccessCriteriaOption::OriginalRelevance);
        } else {
            const std::string pattern = EqualsIgnoringCase(action.actionScript_.mimeType, kShellScriptType)
                                            ? kLineNumberTemplate
                                            : kActiveTimeTemplate;
            std::string withID = pattern;
            for (std::size_t at = withID.find("ACTIONID"); at != std::string::npos; at = withID.find("ACTIONID"))
                withID.replace(at, 8, FormatUnsignedDecimal(action.id_));
            if (text.compare(0, pattern.size(), pattern) == 0 || text.compare(0, withID.size(), withID) == 0) {
                criteria.SetOption(SuccessCriteriaOption::RunToCompletion);
            } else {
                criteria.SetOption(SuccessCriteriaOption::CustomRelevance);
                criteria.SetCustomRelevance(DatabaseField("", 0, text).GetText());
            }
        }
    }

    bool legacyDeadlines = !state.creationVersion || state.creationVersion->empty();
    if (!legacyDeadlines) {
        static const ModuleVersion kSeven = ParseVersionText("7.0.0.0", 7);
        legacyDeadlines =
            ParseVersionText(state.creationVersion->data(), state.creationVersion->size()).IsLessThan(kSeven);
    }
    if (legacyDeadlines) settings.NormalizeLegacyDeadlines();

    if (object.ParentID == 1) {
        action.stopTime_ = Instant::FromZonedTime(object.CreationTime);
        action.stopUser_ = object.UserName;
    }
}

void ActionRecordFields::ParseManagementRights(SingleAction& action, const DatabaseObject& object) {
    std::map<std::uint32_t, std::string> paths;
    std::map<std::uint32_t, std::string> relevances;
    for (const DatabaseField& field : object.Fields) {
        if (field.Name == "ManagementRightsPaths")
            paths[field.Number] = field.GetText();
        else if (field.Name == "ManagementRightsRelevance")
            relevances[field.Number] = field.GetText();
        else if (field.Name == "ManagementRightsUser")
            action.managementRightsUser_ = field.GetText();
    }
    for (const auto& [number, path] : paths) {
        auto relevance = relevances.find(number);
        action.managementRights_[path] = relevance == relevances.end() ? std::string() : relevance->second;
    }
}

Action::Action() = default;

Action::Action(const DatabaseObject& object) : smime_(object), targeting_(object) {
    ActionRecordFields::Parse(*this, object);
}

Action::Action(const Action& other)
    : smime_(other.smime_),
      targeting_(other.targeting_),
      id_(other.id_),
      name_(other.name_),
      kind_(other.kind_),
      parentID_(other.parentID_),
      version_(other.version_),
      stopTime_(other.stopTime_),
      stopUser_(other.stopUser_),
      relevance_(other.relevance_),
      whoseRelevance_(other.whoseRelevance_),
      sourcePatchelID_(other.sourcePatchelID_),
      sourcePatchelName_(other.sourcePatchelName_),
      sourceSiteName_(other.sourceSiteName_),
      sourceSiteURL_(other.sourceSiteURL_),
      settings_(other.settings_ ? std::make_unique<ActionSettings>(*other.settings_) : nullptr),
      successCriteria_(other.successCriteria_),
      actionScript_(other.actionScript_),
      parameters_(other.parameters_),
      urgent_(other.urgent_),
      lockingExempt_(other.lockingExempt_),
      signatureVerified_(other.signatureVerified_),
      hasSourcePatchelID_(other.hasSourcePatchelID_),
      includeInRelevance_(other.includeInRelevance_),
      isLock_(other.isLock_),
      startEndMiddleActions_(other.startEndMiddleActions_),
      dependencies_(other.dependencies_),
      dateRange_(other.dateRange_),
      expirationTime_(other.expirationTime_) {}

Action& Action::operator=(const Action& other) {
    if (this != &other) {
        Action copy(other);
        *this = std::move(copy);
    }
    return *this;
}

std::string Action::GetDisplayName() const {
    if (name_.size() == 7 && name_.compare(0, 6, "Action") == 0 && hasSourcePatchelID_) return sourcePatchelName_;
    return name_;
}

std::int32_t Action::GetState(const ZonedTime& now) const {
    if (expirationTime_ && expirationTime_->IsBefore(now)) return ActionState::Expired;
    if (settings_ && settings_->GetHasEndTime()) {
        const Instant end =
            settings_->GetInstantFromOffset(settings_->GetEndDateTimeOffset()) + TimeInterval::Hours(12);
        if (end < Instant::FromZonedTime(now)) return ActionState::Expired;
    }
    if (parentID_ == 1) return ActionState::Stopped;
    return ActionState::Open;
}

VNTPatchelID Action::GetPatchelID(const ActionSiteLookup& sites) const {
    if (hasSourcePatchelID_ && sites.hasSiteWithURL && sites.hasSiteWithURL(sourceSiteURL_))
        return VNTPatchelID{sites.getSiteIDWithURL(sourceSiteURL_), static_cast<std::int32_t>(sourcePatchelID_)};
    return VNTPatchelID{-1, -1};
}

std::uint32_t Action::EstimateHeapSize() const {
    constexpr std::size_t kEntryCost = 48;
    std::size_t bytes = name_.size() + whoseRelevance_.size() + sourcePatchelName_.size() + sourceSiteName_.size() +
                        sourceSiteURL_.size() + relevance_.GetStoredSize() + actionScript_.mimeType.size() +
                        actionScript_.text.size() + successCriteria_.EstimateHeapUsage() + targeting_.GetMemoryUsage() +
                        smime_.GetMemoryUsage();
    if (settings_) bytes += sizeof(ActionSettings) + settings_->EstimateHeapUsage();
    if (stopUser_) bytes += stopUser_->size();
    for (const auto& [name, value] : parameters_) bytes += kEntryCost + name.size() + value.size();
    bytes += (startEndMiddleActions_.size() + dependencies_.size()) * kEntryCost;
    return static_cast<std::uint32_t>(bytes);
}

SingleAction::SingleAction(const DatabaseObject& object) : Action(object) {
    ActionRecordFields::ParseManagementRights(*this, object);
}

std::uint32_t SingleAction::EstimateHeapSize() const {
    std::size_t bytes = Action::EstimateHeapSize() + managementRightsUser_.size();
    for (const auto& [path, relevance] : managementRights_) bytes += 48 + path.size() + relevance.size();
    return static_cast<std::uint32_t>(bytes);
}
