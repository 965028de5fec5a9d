/*
 * Stores signed retrieved properties and builds an action whose script writes agent settings.
 * AddSetting puts a script line in lines_ and a matching clause in accumulatedRelevance_; Finalize
 * joins the lines into the script, makes the clauses the action's relevance and then calls
 * SingleActionCreator::Finalize. Settings and script lines therefore have to be added before
 * Finalize. SetManagementRights takes the same path for an operator's rights, with further script
 * lines that depend on the setting written first.
 */
#include "AdminTool/ActionCreators/SettingsActionCreator.h"

#include "AdminTool/ActionMIME/RelevanceCombinators.h"
#include "Sharewell/Base/TextFormat.h"
#include "Sharewell/Base/TextUtilities.h"
#include "Sharewell/Format/LocalizedTexts.h"
#include "Sharewell/Time/TimeText.h"

namespace {

// The relevance object of the agent's own settings.
const char* const kClientScope = "client";

}  // namespace

unsigned long RetrievedPropertyCreator::Do(PropagationHelper& context) {
    context.GetStatus().SetStatus(LocalizeTextWithArgument("Creating property '{x}'...", property_.name));
    SMIMEFields issuing;
    issuing.SetIssuer(CurrentUserName(context));
    issuing.SetTimeIssued(context.GetTime());
    // Any user type other than exactly "Administrator" counts as an operator site.
    issuing.SetIsOperatorSite(context.GetUser().GetType() != "Administrator");
    // Assigned before WriteFields and MakeRetrievedPropertyMIME run, so that the stored fields and
    // the signed text are both made from a property that already carries its issuer and time.
    property_.issuing = issuing;
    DatabaseObject fields;
    property_.WriteFields(fields);
    // The MIME text holds the object's identity, which is not known here, so it is made by a
    // callback that receives the id. The callback captures this and must not outlive the creator.
    return StoreSignedSiteObject(context, fields, kContentTypeQuestion, property_.name, issuing,
                                 [this](std::uint32_t id) { return MakeRetrievedPropertyMIME(property_, id); });
}

SettingsActionCreator::SettingsActionCreator(const ZonedTime& issueTime) : issueTime_(issueTime) {
    // Calls the base directly so that titleSet_ stays false: the first AddSetting can then replace
    // this default title instead of turning it into "Change Multiple Settings".
    BaseActionCreator::SetTitle("Settings Action");
    ActionSettings settings(issueTime);
    settings.SetPreActionShowUI(false);
    settings.SetHasRunningMessage(false);
    settings.SetHasTimeRange(false);
    settings.SetHasStartTime(false);
    settings.SetHasEndTime(false);
    settings.SetHasDayOfWeekConstraint(false);
    settings.SetHasWhose(false);
    settings.SetHasTemporalDistribution(false);
    settings.SetPostActionBehavior(PostActionBehavior::Nothing);
    SetSettings(settings);
}

void SettingsActionCreator::SetTitle(const std::string& title) {
    // AddSetting ends with a call to this method. After settings A and B the title is "Change
    // Multiple Settings", and a second AddSetting for A has the same effect, since names are not
    // compared.
    BaseActionCreator::SetTitle(titleSet_ ? std::string("Change Multiple Settings") : title);
    titleSet_ = true;
}

std::string SettingsActionCreator::GetIssueDate() const {
    // Converts a copy, so issueTime_ keeps its own zone while the script dates are written at
    // offset 0.
    ZonedTime utc = issueTime_;
    utc.ConvertToOffset(0);
    return FormatZonedTime(utc);
}

void SettingsActionCreator::AddSetting(const ClientSettingIdentifier& setting, const std::string& value) {
    const std::string name = EncodeSettingName(setting.GetName());
    const std::string scope = setting.GetScope().GetRelevanceObjectName();
    const bool substitution = IsWholeSubstitution(value);
    // A literal has its escaped braces undone and is then encoded like a setting name, so that it
    // can stand between the quotes of the script line. A whole substitution must stay as it is, or
    // the agent would have nothing to evaluate.
    const std::string valueText = substitution ? value : EncodeSettingName(UnescapeSubstitutionBraces(value));
    const std::string date = GetIssueDate();
    lines_.push_back(FormatToString("setting \"%s\"=\"%s\" on \"%s\" for %s", name.c_str(), valueText.c_str(),
                                    date.c_str(), scope.c_str()));
    // The relevance compares against the same value the script writes: a substitution without its
    // braces becomes an expression, while a literal becomes a quoted string in its encoded form.
    const std::string valueRelevance = substitution ? StripSubstitutionBraces(value) : "\"" + valueText + "\"";
    // True when the setting is missing, has no effective date, or is dated no later than the issue
    // time with a missing or different value. A setting dated after the issue time is left alone,
    // so an older action does not overwrite a newer change. The comparison is "<=" because the
    // script line writes this very date: if a substitution later gives another value, the clause
    // becomes true again.
    const std::string clause = FormatToString(
        "(not exists setting \"%s\" of %s) OR ((not exists effective date of it) OR ((effective date of it <= "
        "universal time \"%s\") AND ((not exists value of it) OR (value of it does not equal ((%s) as string))))) "
        "of setting \"%s\" of %s",
        name.c_str(), scope.c_str(), date.c_str(), valueRelevance.c_str(), name.c_str(), scope.c_str());
    // Clauses are joined with OR, giving "(A) OR (B)": one outdated setting makes the action
    // relevant, and its script then holds the lines for both.
    accumulatedRelevance_ += accumulatedRelevance_.empty() ? "(" + clause + ")" : " OR (" + clause + ")";
    SetTitle("Change '" + setting.GetName() + "' Setting");
}

void SettingsActionCreator::SetManagementRightsData(const std::string& operatorName,
                                                    const std::map<std::string, std::string>& paths) {
    managementRights_ = true;
    managementPaths_ = paths;
    operatorName_ = operatorName;
}

void SetManagementRights(SettingsActionCreator& creator, const std::string& operatorName,
                         const std::map<std::string, std::string>& paths) {
    creator.SetManagementRightsData(operatorName, paths);
    TargetingFields everyComputer;
    // Targets every computer, not just those the paths select, because a computer that has left
    // the paths must run the script too in order to lose the rights.
    everyComputer.SetPropertyTargeting("true", AllComputersTargetText());
    creator.SetTargeting(everyComputer);
    const ClientSettingIdentifier setting("__Group___AdminBy_" + operatorName);
    std::vector<std::string> clauses;
    for (const auto& path : paths) {
        // Line breaks are flattened because the clause ends up inside a single script line.
        const std::string clause = RelevanceExistsTrueWhose(FlattenLineBreaks(ConstData(path.second)).str());
        if (!clause.empty()) clauses.push_back(clause);
    }
    // With no usable clause the rights are "false", so the setting never becomes "True" and the
    // script revokes the operator everywhere. RelevanceOrAll is thus not called with an empty
    // list.
    const std::string rights = clauses.empty() ? std::string("false") : RelevanceOrAll(clauses);
    // Braces inside the rights are escaped so that the outer pair remains the one substitution.
    // This call must come before AddScriptLine, because the script lines below read the setting
    // that this line writes.
    creator.AddSetting(setting, "{ " + EscapeSubstitutionBraces(rights) + " }");
    const std::string date = creator.GetIssueDate();
    const std::string name = EncodeSettingName(setting.GetName());
    // The delete runs first, whatever the setting says, and the add is reached only if the setting
    // is "True". A computer outside the paths stops at "continue if" with the operator removed;
    // one inside has the operator removed and added again.
    creator.AddScriptLine(FormatToString(
        "administrator delete \"%s\" on \"%s\"\ncontinue if { value of setting \"%s\" of %s = \"True\" }\n"
        "administrator add \"%s\" on \"%s\"\n",
        operatorName.c_str(), date.c_str(), name.c_str(), kClientScope, operatorName.c_str(), date.c_str()));
    // Comes after AddSetting, which has already set a title naming the internal setting.
    creator.SetTitleDirectly("Assign and Revoke Management Rights For " + operatorName);
}

void SettingsActionCreator::Finalize(const ZonedTime& issueTime) {
    SetRelevance(accumulatedRelevance_);
    // An action without script lines is refused; front() below needs at least one element.
    if (lines_.empty()) throw NoMoreItemsException();
    std::string script = lines_.front();
    for (std::size_t i = 1; i < lines_.size(); ++i) script += "\n" + lines_[i];
    SetActionScript(TypedActionScript{"application/x-Patchel-Windows-Shell", script});
    ActionSettings& s = MutableSettings();
    // Reapplying without a limit lets an agent run the action again when its relevance turns true
    // later, for example when a computer enters or leaves a management rights path.
    s.SetReapply(true);
    s.SetHasReapplyLimit(false);
    s.SetHasRetry(true);
    s.SetRetryCount(10);
    s.SetRetryWaitBehavior(RetryWaitBehavior::WaitForInterval);
    s.SetRetryWaitInterval(6);
    ActionSuccessCriteria criteria;
    // Success is judged by the action's own relevance, which turns false once the settings hold
    // their values.
    criteria.SetOption(SuccessCriteriaOption::OriginalRelevance);
    criteria.SetCustomRelevance("");
    SetSuccessCriteria(criteria);
    object_.SetFieldText("IsLockAction", ConstData("Yes"));
    if (managementRights_) {
        object_.SetFieldText("IsManagementRightsAction", ConstData("Yes"));
        object_.SetFieldText("ManagementRightsUser", ConstData(operatorName_));
        // Path and relevance are appended in the same pass, so the n-th value of one field belongs
        // to the n-th value of the other. A second Finalize would append the pairs again.
        for (const auto& [path, relevance] : managementPaths_) {
            object_.AppendFieldText("ManagementRightsPaths", ConstData(path));
            object_.AppendFieldText("ManagementRightsRelevance", ConstData(relevance));
        }
    }
    if (computerGroupAction_ || computerGroupMembership_) {
        object_.SetFieldText("IsComputerGroupAction", ConstData("Yes"));
    }
    SingleActionCreator::Finalize(issueTime);
}

unsigned long SettingsActionCreator::Do(PropagationHelper& context) {
    for (const std::string& setting : reportedSettings_) {
        const std::string name = EncodeSettingName(setting);
        RetrievedPropertyContent property(
            setting,
            FormatToString("if exist values of settings \"%s\" of %s then value of setting \"%s\" of %s else error "
                           "\"not set\"",
                           name.c_str(), kClientScope, name.c_str(), kClientScope),
            2);
        property.MutableClientSettingName() = setting;
        RetrievedPropertyCreator(property).Do(context);
    }
    return SingleActionCreator::Do(context);
}

void SettingsActionCreator::Undo(PropagationHelper& context) { SingleActionCreator::Undo(context); }
