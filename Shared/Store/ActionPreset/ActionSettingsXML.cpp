#include "Store/ActionPreset/ActionSettingsXML.h"

#include <boost/lexical_cast.hpp>

#include <string_view>

#include "Sharewell/Base/Exceptions.h"
#include "Sharewell/Base/Numerals.h"
#include "Sharewell/Pipeline/UTF8Text.h"
#include "Sharewell/Time/TimeParser.h"
#include "Sharewell/Time/TimeText.h"
#include "Sharewell/Time/XMLTime.h"
#include "Sharewell/XML/XMLNode.h"
#include "Sharewell/XML/XMLTreeParser.h"
#include "Sharewell/XML/XMLWriter.h"
#include "Store/ActionPreset/XMLElementValues.h"

namespace {

// ---- Writing ----

class SettingsWriter {
public:
    explicit SettingsWriter(XMLWriter& writer) : writer_(writer) {}

    void Bool(ConstData name, bool value) { Plain(name, value ? "true" : "false"); }
    void Text(ConstData name, const std::string& text) { WriteTextElement(writer_, name, text); }
    void Count(ConstData name, std::uint32_t value) { Plain(name, FormatUnsignedDecimal(value)); }
    void Interval(ConstData name, TimeInterval interval) { Plain(name, FormatTimeIntervalAsXMLDuration(interval)); }
    void Choice(ConstData name, IntervalChoice choice) { Interval(name, IntervalChoiceToDuration(choice)); }
    void Time(ConstData name, const TimeOfDay& time) { Plain(name, FormatTimeOfDay(time)); }
    void Plain(ConstData name, ConstData text) {
        writer_.StartElement(name);
        writer_.WriteText(text);
        writer_.EndElement();
    }
    void Start(ConstData name) { writer_.StartElement(name); }
    void End() { writer_.EndElement(); }
    XMLWriter& Writer() { return writer_; }

private:
    XMLWriter& writer_;
};

void WriteSettingsElement(SettingsWriter& w, ConstData elementName, const ActionSettingsValues& v) {
    w.Start(elementName);
    if (v.PreActionShowUI || v.IsOffer || v.HasRunningMessage) w.Text("ActionUITitle", v.ActionUITitle);
    w.Bool("PreActionShowUI", v.PreActionShowUI);
    if (v.PreActionShowUI) {
        w.Start("PreAction");
        w.Text("Text", v.PreActionText);
        w.Bool("AskToSaveWork", v.AskToSaveWork);
        w.Bool("ShowActionButton", v.ShowActionButton);
        w.Bool("ShowCancelButton", v.ShowCancelButton);
        w.Plain("DeadlineBehavior", ActionDeadlineBehaviorToText(v.DeadlineBehavior));
        w.Plain("DeadlineType", PreActionDeadlineTypeToText(v.DeadlineType));
        if (v.DeadlineType == PreActionDeadlineType::Absolute)
            w.Interval("DeadlineOffset", v.DeadlineOffset);
        else
            w.Choice("DeadlineInterval", v.DeadlineInterval);
        w.Bool("ShowConfirmation", v.ShowConfirmation);
        if (v.ShowConfirmation) w.Text("Confirmation", v.Confirmation);
        w.End();
    }
    w.Bool("HasRunningMessage", v.HasRunningMessage);
    if (v.HasRunningMessage) {
        w.Start("RunningMessage");
        w.Text("Text", v.RunningMessageText);
        w.End();
    }
    w.Bool("HasTimeRange", v.HasTimeRange);
    if (v.HasTimeRange) {
        w.Start("TimeRange");
        w.Time("StartTime", v.StartTime);
        w.Time("EndTime", v.EndTime);
        w.End();
    }
    w.Bool("HasStartTime", v.HasStartTime);
    if (v.HasStartTime) w.Interval("StartDateTimeOffset", v.StartDateTimeOffset);
    w.Bool("HasEndTime", v.HasEndTime);
    if (v.HasEndTime) w.Interval("EndDateTimeOffset", v.EndDateTimeOffset);
    w.Bool("HasDayOfWeekConstraint", v.HasDayOfWeekConstraint);
    if (v.HasDayOfWeekConstraint) {
        w.Start("DayOfWeekConstraint");
        for (std::uint32_t day : v.DayOfWeekConstraint) w.Plain(DayOfWeekName(static_cast<int>(day)), "true");
        w.End();
    }
    w.Plain("ActiveUserRequirement", ActiveUserRequirementToText(v.ActiveUserRequirement));
    w.Plain("ActiveUserType", ActiveUserTypeToText(v.ActiveUserType));
    if (v.ActiveUserType == ::ActiveUserType::UsersOfGroups)
        WriteUIGroupConstraints(w.Writer(), "UIGroupConstraints", v.UIGroupConstraints);
    w.Bool("HasWhose", v.HasWhose);
    if (v.HasWhose) {
        w.Start("Whose");
        w.Text("Property", v.WhoseProperty);
        w.Text("Relation", v.WhoseRelation);
        w.Text("Value", v.WhoseValue);
        w.End();
    }
    w.Bool("Reapply", v.Reapply);
    w.Bool("HasReapplyLimit", v.HasReapplyLimit);
    if (v.HasReapplyLimit) w.Count("ReapplyLimit", v.ReapplyLimit);
    w.Bool("HasReapplyInterval", v.HasReapplyInterval);
    if (v.HasReapplyInterval) w.Choice("ReapplyInterval", v.ReapplyInterval);
    w.Bool("HasRetry", v.HasRetry);
    if (v.HasRetry) {
        w.Count("RetryCount", v.RetryCount);
        w.Start("RetryWait");
        w.Writer().WriteAttributeText("Behavior", RetryWaitBehaviorToText(v.RetryWaitBehavior));
        w.Writer().WriteText(FormatTimeIntervalAsXMLDuration(IntervalChoiceToDuration(v.RetryWaitInterval)));
        w.End();
    }
    w.Bool("HasTemporalDistribution", v.HasTemporalDistribution);
    if (v.HasTemporalDistribution) w.Interval("TemporalDistribution", v.TemporalDistribution);
    w.Bool("ContinueOnErrors", v.ContinueOnErrors);
    w.Start("PostActionBehavior");
    w.Writer().WriteAttributeText("Behavior", PostActionBehaviorToText(v.PostActionBehavior));
    if (v.PostActionBehavior != ::PostActionBehavior::Nothing) {
        w.Bool("AllowCancel", v.AllowCancel);
        w.Plain("PostActionDeadlineBehavior", ActionDeadlineBehaviorToText(v.PostActionDeadlineBehavior));
        w.Choice("PostActionDeadlineInterval", v.PostActionDeadlineInterval);
        w.Text("Title", v.PostActionTitle);
        w.Text("Text", v.PostActionText);
    }
    w.End();
    w.Bool("IsOffer", v.IsOffer);
    if (v.IsOffer) {
        w.Text("OfferCategory", v.OfferCategory);
        w.Text("OfferDescriptionHTML", v.OfferDescriptionHTML);
    }
    w.End();
}

void WriteLocksElement(SettingsWriter& w, const std::string& name, const ActionSettingsLocks& l) {
    w.Start(name);
    w.Bool("ActionUITitle", l.ActionUITitle);
    w.Bool("PreActionShowUI", l.PreActionShowUI);
    w.Start("PreAction");
    w.Bool("Text", l.PreActionText);
    w.Bool("AskToSaveWork", l.AskToSaveWork);
    w.Bool("ShowActionButton", l.ShowActionButton);
    w.Bool("ShowCancelButton", l.ShowCancelButton);
    w.Bool("DeadlineBehavior", l.DeadlineBehavior);
    w.Bool("ShowConfirmation", l.ShowConfirmation);
    w.End();
    w.Bool("HasRunningMessage", l.HasRunningMessage);
    w.Start("RunningMessage");
    w.Bool("Text", l.RunningMessageText);
    w.End();
    w.Bool("TimeRange", l.TimeRange);
    w.Bool("StartDateTimeOffset", l.StartDateTimeOffset);
    w.Bool("EndDateTimeOffset", l.EndDateTimeOffset);
    w.Bool("DayOfWeekConstraint", l.DayOfWeekConstraint);
    w.Bool("ActiveUserRequirement", l.ActiveUserRequirement);
    w.Bool("ActiveUserType", l.ActiveUserType);
    w.Bool("Whose", l.Whose);
    w.Bool("Reapply", l.Reapply);
    w.Bool("ReapplyLimit", l.ReapplyLimit);
    w.Bool("ReapplyInterval", l.ReapplyInterval);
    w.Bool("RetryCount", l.RetryCount);
    w.Bool("RetryWait", l.RetryWait);
    w.Bool("TemporalDistribution", l.TemporalDistribution);
    w.Bool("ContinueOnErrors", l.ContinueOnErrors);
    w.Start("PostActionBehavior");
    w.Bool("Behavior", l.PostActionBehavior);
    w.Bool("AllowCancel", l.AllowCancel);
    w.Bool("Deadline", l.PostActionDeadline);
    w.Bool("Title", l.PostActionTitle);
    w.Bool("Text", l.PostActionText);
    w.End();
    w.Bool("IsOffer", l.IsOffer);
    w.Bool("OfferCategory", l.OfferCategory);
    w.Bool("OfferDescriptionHTML", l.OfferDescriptionHTML);
    w.End();
}

// ---- Reading ----

// Reads the children of one element by name into members; each reader
// applies every child of the name in document order, so the last one wins.
class ChildReader {
public:
    explicit ChildReader(const XMLNode& element) : element_(element) {}

    template <typename Apply>
    void Each(ConstData name, Apply apply) const {
        for (const auto& child : element_.GetChildren())
            if (child->NameIs(name)) apply(*child);
    }
    bool Has(ConstData name) const { return element_.FindChild(name) != nullptr; }

    void Bool(ConstData name, bool& target) const {
        Each(name, [&](const XMLNode& c) { target = ReadXMLBoolean(c.GetText()); });
    }
    void Text(ConstData name, std::string& target) const {
        Each(name, [&](const XMLNode& c) { target = FromUTF8Text(c.GetText()); });
    }
    void Count(ConstData name, std::uint32_t& target) const {
        Each(name, [&](const XMLNode& c) {
            const std::uint64_t value = ParseUInt64Numeral(c.GetText());
            if (value > 0xFFFFFFFFu) throw NumeralTooLarge();
            target = static_cast<std::uint32_t>(value);
        });
    }
    void Interval(ConstData name, TimeInterval& target) const {
        Each(name, [&](const XMLNode& c) { target = ParseXMLDurationToTimeInterval(c.GetText()); });
    }
    void Choice(ConstData name, IntervalChoice& target) const {
        Each(name,
             [&](const XMLNode& c) { target = DurationToIntervalChoice(ParseXMLDurationToTimeInterval(c.GetText())); });
    }
    // An absent child makes the member absent.
    void OptionalChoice(ConstData name, OptionalIntervalChoice& target) const {
        target.reset();
        Each(name,
             [&](const XMLNode& c) { target = DurationToIntervalChoice(ParseXMLDurationToTimeInterval(c.GetText())); });
    }
    void Time(ConstData name, TimeOfDay& target) const {
        Each(name, [&](const XMLNode& c) { target = ParseTimeOfDay(c.GetText()); });
    }
    template <typename Enum>
    void Enumeration(ConstData name, Enum& target, Enum (*fromText)(ConstData)) const {
        Each(name, [&](const XMLNode& c) { target = fromText(c.GetText()); });
    }

private:
    const XMLNode& element_;
};

// Reads one settings element; answers whether it was in a legacy form.
bool ReadSettingsElement(const XMLNode& element, ActionSettingsValues& v) {
    bool legacy = false;
    const ChildReader r(element);
    r.Text("ActionUITitle", v.ActionUITitle);
    r.Bool("HasMessage", v.PreActionShowUI);
    r.Bool("PreActionShowUI", v.PreActionShowUI);
    r.Enumeration("ActiveUserRequirement", v.ActiveUserRequirement, &ActiveUserRequirementFromText);
    r.Enumeration("ActiveUserType", v.ActiveUserType, &ActiveUserTypeFromText);
    v.UIGroupConstraints.clear();
    ReadUIGroupConstraints(element, "UIGroupConstraints", v.UIGroupConstraints);
    r.Bool("HasTimeRange", v.HasTimeRange);
    r.Bool("HasStartTime", v.HasStartTime);
    r.Interval("StartDateTimeOffset", v.StartDateTimeOffset);
    r.Bool("HasEndTime", v.HasEndTime);
    r.Interval("EndDateTimeOffset", v.EndDateTimeOffset);
    r.Bool("HasDayOfWeekConstraint", v.HasDayOfWeekConstraint);
    r.Bool("HasWhose", v.HasWhose);
    r.Bool("Reapply", v.Reapply);
    r.Bool("HasReapplyLimit", v.HasReapplyLimit);
    r.Count("ReapplyLimit", v.ReapplyLimit);
    r.Bool("HasReapplyInterval", v.HasReapplyInterval);
    r.Choice("ReapplyInterval", v.ReapplyInterval);
    r.Bool("HasRetry", v.HasRetry);
    r.Count("RetryCount", v.RetryCount);
    r.Bool("HasTemporalDistribution", v.HasTemporalDistribution);
    r.Interval("TemporalDistribution", v.TemporalDistribution);
    r.Bool("HasRunningMessage", v.HasRunningMessage);
    r.Bool("ContinueOnErrors", v.ContinueOnErrors);
    r.Bool("IsOffer", v.IsOffer);
    r.Text("OfferDescriptionHTML", v.OfferDescriptionHTML);
    r.Text("OfferCategory", v.OfferCategory);

    for (const auto& child : element.GetChildren()) {
        const XMLNode& e = *child;
        const ChildReader c(e);
        if (e.NameIs("PreAction") || e.NameIs("Message")) {
            c.Text("Title", v.ActionUITitle);
            c.Text("Text", v.PreActionText);
            c.Bool("AskToSaveWork", v.AskToSaveWork);
            c.Bool("ShowActionButton", v.ShowActionButton);
            c.Bool("ShowCancelButton", v.ShowCancelButton);
            c.Enumeration("DeadlineBehavior", v.DeadlineBehavior, &ActionDeadlineBehaviorFromText);
            c.Enumeration("DeadlineType", v.DeadlineType, &PreActionDeadlineTypeFromText);
            c.Choice("DeadlineInterval", v.DeadlineInterval);
            c.Interval("DeadlineOffset", v.DeadlineOffset);
            c.Bool("ShowConfirmation", v.ShowConfirmation);
            c.Text("Confirmation", v.Confirmation);
            if (e.NameIs("Message")) {
                legacy = true;
                c.OptionalChoice("MaxPostponementInterval", v.PreActionPostponementInterval);
                c.OptionalChoice("TimeoutInterval", v.PreActionTimeoutInterval);
            }
        } else if (e.NameIs("RunningMessage")) {
            c.Text("Text", v.RunningMessageText);
        } else if (e.NameIs("TimeRange")) {
            c.Time("StartTime", v.StartTime);
            c.Time("EndTime", v.EndTime);
        } else if (e.NameIs("DayOfWeekConstraint")) {
            v.DayOfWeekConstraint.clear();
            for (const auto& day : e.GetChildren()) {
                const std::string& text = day->GetText();
                if (!text.empty() && text != "0" && text != "false")
                    v.DayOfWeekConstraint.insert(DayOfWeekFromName(day->GetName()));
            }
        } else if (e.NameIs("Whose")) {
            c.Text("Property", v.WhoseProperty);
            c.Text("Relation", v.WhoseRelation);
            c.Text("Value", v.WhoseValue);
        } else if (e.NameIs("RetryWait")) {
            if (const std::string* behavior = e.FindAttribute("Behavior"))
                v.RetryWaitBehavior = RetryWaitBehaviorFromText(*behavior);
            v.RetryWaitInterval = DurationToIntervalChoice(ParseXMLDurationToTimeInterval(e.GetText()));
        } else if (e.NameIs("PostActionBehavior")) {
            if (const std::string* behavior = e.FindAttribute("Behavior"))
                v.PostActionBehavior = PostActionBehaviorFromText(*behavior);
            c.Bool("AllowCancel", v.AllowCancel);
            c.OptionalChoice("MaxPostponementInterval", v.PostActionPostponementInterval);
            c.OptionalChoice("TimeoutInterval", v.PostActionTimeoutInterval);
            c.Enumeration("PostActionDeadlineBehavior", v.PostActionDeadlineBehavior, &ActionDeadlineBehaviorFromText);
            c.Choice("PostActionDeadlineInterval", v.PostActionDeadlineInterval);
            c.Text("Title", v.PostActionTitle);
            c.Text("Text", v.PostActionText);
            if (c.Has("AllowPostponement") || c.Has("HasTimeout")) legacy = true;
        }
    }
    return legacy;
}

void ReadLocksElement(const XMLNode& element, ActionSettingsLocks& l) {
    const ChildReader r(element);
    r.Bool("ActionUITitle", l.ActionUITitle);
    r.Bool("HasMessage", l.PreActionShowUI);
    r.Bool("PreActionShowUI", l.PreActionShowUI);
    r.Bool("HasRunningMessage", l.HasRunningMessage);
    r.Bool("TimeRange", l.TimeRange);
    r.Bool("StartDateTimeOffset", l.StartDateTimeOffset);
    r.Bool("EndDateTimeOffset", l.EndDateTimeOffset);
    r.Bool("DayOfWeekConstraint", l.DayOfWeekConstraint);
    r.Bool("ActiveUserType", l.ActiveUserType);
    r.Bool("ActiveUserRequirement", l.ActiveUserRequirement);
    r.Bool("Whose", l.Whose);
    r.Bool("Reapply", l.Reapply);
    r.Bool("ReapplyLimit", l.ReapplyLimit);
    r.Bool("ReapplyInterval", l.ReapplyInterval);
    r.Bool("RetryCount", l.RetryCount);
    r.Bool("RetryWait", l.RetryWait);
    r.Bool("TemporalDistribution", l.TemporalDistribution);
    r.Bool("ContinueOnErrors", l.ContinueOnErrors);
    r.Bool("IsOffer", l.IsOffer);
    r.Bool("OfferDescriptionHTML", l.OfferDescriptionHTML);
    r.Bool("OfferCategory", l.OfferCategory);
    for (const auto& child : element.GetChildren()) {
        const XMLNode& e = *child;
        const ChildReader c(e);
        if (e.NameIs("PreAction") || e.NameIs("Message")) {
            c.Bool("Title", l.ActionUITitle);
            c.Bool("Text", l.PreActionText);
            c.Bool("AskToSaveWork", l.AskToSaveWork);
            c.Bool("ShowActionButton", l.ShowActionButton);
            c.Bool("ShowCancelButton", l.ShowCancelButton);
            c.Bool("DeadlineBehavior", l.DeadlineBehavior);
            c.Bool("ShowConfirmation", l.ShowConfirmation);
            bool postponement = false;
            bool timeout = false;
            c.Bool("Postponement", postponement);
            c.Bool("Timeout", timeout);
            if (postponement || timeout) l.DeadlineBehavior = true;
        } else if (e.NameIs("RunningMessage")) {
            c.Bool("Text", l.RunningMessageText);
        } else if (e.NameIs("PostActionBehavior")) {
            c.Bool("Behavior", l.PostActionBehavior);
            c.Bool("AllowCancel", l.AllowCancel);
            // The last of the three that is present wins.
            for (const auto& item : e.GetChildren())
                if (item->NameIs("Postponement") || item->NameIs("Timeout") || item->NameIs("Deadline"))
                    l.PostActionDeadline = ReadXMLBoolean(item->GetText());
            c.Bool("Title", l.PostActionTitle);
            c.Bool("Text", l.PostActionText);
        }
    }
}

// ---- The preset form ----

bool PresetBool(const std::string& text) { return text == "1"; }
std::int32_t PresetInteger(const std::string& text) { return boost::lexical_cast<std::int32_t>(text); }
TimeInterval PresetSeconds(const std::string& text) { return TimeInterval::Seconds(PresetInteger(text)); }
TimeOfDay PresetSecondOfDay(const std::string& text) {
    return TimeOfDay::FromSeconds(static_cast<std::uint32_t>(PresetInteger(text)) % 86400u);
}

using PresetApply = void (*)(ActionSettingsValues&, const std::string&);

struct PresetKey {
    std::string_view key;
    PresetApply apply;
};

// Sorted by key in byte order, searched by halving.
const PresetKey kPresetKeys[] = {
    {"activeUserRequirement",
     [](ActionSettingsValues& v, const std::string& t) { v.ActiveUserRequirement = ActiveUserRequirementFromText(t); }},
    {"beginDateAbsoluteDay",
     [](ActionSettingsValues& v, const std::string& t) { v.StartDateTimeOffset = PresetSeconds(t); }},
    {"beginTimeSecondOfDay", [](ActionSettingsValues& v, const std::string& t) { v.StartTime = PresetSecondOfDay(t); }},
    {"endDateAbsoluteDay", [](ActionSettingsValues&, const std::string&) {}},
    {"endTime", [](ActionSettingsValues& v, const std::string& t) { v.EndDateTimeOffset = PresetSeconds(t); }},
    {"endTimeSecondOfDay", [](ActionSettingsValues& v, const std::string& t) { v.EndTime = PresetSecondOfDay(t); }},
    {"expirationTime", [](ActionSettingsValues& v, const std::string& t) { v.EndDateTimeOffset = PresetSeconds(t); }},
    {"forceRestartShutdownInterval",
     [](ActionSettingsValues& v, const std::string& t) { v.PostActionTimeoutInterval = IntervalChoiceFromName(t); }},
    {"hasDateRange", [](ActionSettingsValues& v, const std::string& t) { v.HasStartTime = PresetBool(t); }},
    {"hasEndTime", [](ActionSettingsValues& v, const std::string& t) { v.HasEndTime = PresetBool(t); }},
    {"hasExpirationTime", [](ActionSettingsValues& v, const std::string& t) { v.HasEndTime = PresetBool(t); }},
    {"hasMessage", [](ActionSettingsValues& v, const std::string& t) { v.PreActionShowUI = PresetBool(t); }},
    {"hasReapplyLimit", [](ActionSettingsValues& v, const std::string& t) { v.HasReapplyLimit = PresetBool(t); }},
    {"hasRunningMessage", [](ActionSettingsValues& v, const std::string& t) { v.HasRunningMessage = PresetBool(t); }},
    {"hasStartTime", [](ActionSettingsValues& v, const std::string& t) { v.HasStartTime = PresetBool(t); }},
    {"hasTemporalDistribution",
     [](ActionSettingsValues& v, const std::string& t) { v.HasTemporalDistribution = PresetBool(t); }},
    {"hasTimeRange", [](ActionSettingsValues& v, const std::string& t) { v.HasTimeRange = PresetBool(t); }},
    {"hasWhose", [](ActionSettingsValues& v, const std::string& t) { v.HasWhose = PresetBool(t); }},
    {"messagePostponementInterval",
     [](ActionSettingsValues& v, const std::string& t) {
         v.PreActionPostponementInterval = IntervalChoiceFromName(t);
     }},
    {"messageShowActionButton",
     [](ActionSettingsValues& v, const std::string& t) { v.ShowActionButton = PresetBool(t); }},
    {"messageShowCancelButton",
     [](ActionSettingsValues& v, const std::string& t) { v.ShowCancelButton = PresetBool(t); }},
    {"messageText", [](ActionSettingsValues& v, const std::string& t) { v.PreActionText = t; }},
    {"messageTimeoutInterval",
     [](ActionSettingsValues& v, const std::string& t) { v.PreActionTimeoutInterval = IntervalChoiceFromName(t); }},
    {"messageTitle", [](ActionSettingsValues& v, const std::string& t) { v.ActionUITitle = t; }},
    {"postActionBehavior",
     [](ActionSettingsValues& v, const std::string& t) {
         v.PostActionBehavior = ::PostActionBehavior::Nothing;
         if (t.find("Restart") != std::string::npos) v.PostActionBehavior = ::PostActionBehavior::Restart;
         if (t.find("Shutdown") != std::string::npos) v.PostActionBehavior = ::PostActionBehavior::Shutdown;
     }},
    {"postActionDelay", [](ActionSettingsValues&, const std::string&) {}},
    {"reapply", [](ActionSettingsValues& v, const std::string& t) { v.Reapply = PresetBool(t); }},
    {"reapplyLimit", [](ActionSettingsValues& v,
                        const std::string& t) { v.ReapplyLimit = static_cast<std::uint32_t>(PresetInteger(t)); }},
    {"restartShutdownAllowCancel",
     [](ActionSettingsValues& v, const std::string& t) { v.AllowCancel = PresetBool(t); }},
    {"restartShutdownMessageText", [](ActionSettingsValues& v, const std::string& t) { v.PostActionText = t; }},
    {"restartShutdownMessageTitle", [](ActionSettingsValues& v, const std::string& t) { v.PostActionTitle = t; }},
    {"restartShutdownPostponementInterval",
     [](ActionSettingsValues& v,
        const std::string& t) { v.PostActionPostponementInterval = IntervalChoiceFromName(t); }},
    {"retry", [](ActionSettingsValues& v, const std::string& t) { v.HasRetry = PresetBool(t); }},
    {"retryCount", [](ActionSettingsValues& v,
                      const std::string& t) { v.RetryCount = static_cast<std::uint32_t>(PresetInteger(t)); }},
    {"retryDelay",
     [](ActionSettingsValues& v, const std::string& t) { v.RetryWaitInterval = IntervalChoiceFromName(t); }},
    {"retryWaitBehavior",
     [](ActionSettingsValues& v, const std::string& t) { v.RetryWaitBehavior = RetryWaitBehaviorFromText(t); }},
    {"runningMessageText", [](ActionSettingsValues& v, const std::string& t) { v.RunningMessageText = t; }},
    {"startTime", [](ActionSettingsValues& v, const std::string& t) { v.StartDateTimeOffset = PresetSeconds(t); }},
    {"temporalDistribution",
     [](ActionSettingsValues& v, const std::string& t) { v.TemporalDistribution = PresetSeconds(t); }},
    {"whoseQuestionID", [](ActionSettingsValues& v,
                           const std::string& t) { v.WhosePropertyID = static_cast<std::uint32_t>(PresetInteger(t)); }},
    {"whoseRelation",
     [](ActionSettingsValues& v, const std::string& t) { v.WhoseRelation = t.empty() ? std::string("matches") : t; }},
    {"whoseValue", [](ActionSettingsValues& v, const std::string& t) { v.WhoseValue = t; }},
};

const PresetKey* FindPresetKey(std::string_view key) {
    const PresetKey* begin = std::begin(kPresetKeys);
    const PresetKey* end = std::end(kPresetKeys);
    const PresetKey* found =
        std::lower_bound(begin, end, key, [](const PresetKey& entry, std::string_view k) { return entry.key < k; });
    return (found != end && found->key == key) ? found : nullptr;
}

// The document element of a settings text, checked for the "ActionSettings"
// form with a "Settings" child.
bool IsSettingsDocument(const XMLNode& root) { return root.NameIs("ActionSettings") && root.FindChild("Settings"); }

}  // namespace

void WriteActionSettingsXML(XMLWriter& writer, ConstData elementName, const ActionSettings& settings) {
    SettingsWriter w(writer);
    WriteSettingsElement(w, elementName, settings.Values());
    if (settings.GetLocks()) WriteLocksElement(w, elementName.ToString() + "Locks", *settings.GetLocks());
}

void ReadActionSettingsXML(const XMLNode& parent, ConstData elementName, ActionSettings& settings) {
    const std::string locksName = elementName.ToString() + "Locks";
    const std::vector<const XMLNode*> lockElements = parent.FindChildren(locksName);
    if (lockElements.empty()) {
        settings.MutableLocks().reset();
    } else {
        settings.MutableLocks() = ActionSettingsLocks();
        for (const XMLNode* element : lockElements) ReadLocksElement(*element, *settings.MutableLocks());
    }
    bool legacy = false;
    for (const XMLNode* element : parent.FindChildren(elementName))
        if (ReadSettingsElement(*element, settings.MutableValues())) legacy = true;
    if (legacy) settings.NormalizeLegacyDeadlines();
}

std::unique_ptr<ActionSettings> ReadLegacyActionPreset(const XMLNode& element) {
    auto settings = std::make_unique<ActionSettings>();
    for (const auto& child : element.GetChildren())
        if (const PresetKey* key = FindPresetKey(child->GetName()))
            key->apply(settings->MutableValues(), FromUTF8Text(child->GetText()));
    settings->NormalizeLegacyDeadlines();
    return settings;
}

std::unique_ptr<ActionSettings> ParseBaselineSettings(ConstData text) {
    std::unique_ptr<XMLNode> root = ParseXMLTree(text);
    if (root->NameIs("ActionPreset")) return ReadLegacyActionPreset(root->GetChild(0));
    if (!IsSettingsDocument(*root)) throw ExceptionPL("Failed to parse action settings.");
    auto settings = std::make_unique<ActionSettings>();
    ReadActionSettingsXML(*root, "Settings", *settings);
    return settings;
}

std::pair<std::string, std::unique_ptr<ActionSettings>> ParseActionSettingsWithContentID(ConstData text) {
    std::unique_ptr<XMLNode> root = ParseXMLTree(text);
    if (!IsSettingsDocument(*root)) throw ExceptionPL("Failed to parse action settings.");
    std::pair<std::string, std::unique_ptr<ActionSettings>> result;
    if (const std::string* contentID = root->FindAttribute("ContentID")) result.first = FromUTF8Text(*contentID);
    result.second = std::make_unique<ActionSettings>();
    ReadActionSettingsXML(*root, "Settings", *result.second);
    return result;
}
