#include "AdminTool/ActionCreators/ActionCreators.h"

#include "AdminTool/ActionContent/ActionContentWriters.h"
#include "AdminTool/ActionCreators/ObjectFieldWriters.h"
#include "AdminTool/ActionMIME/ActionMIMEWriter.h"
#include "AdminTool/Propagation/ObjectSigners.h"
#include "AdminTool/PropagationClient/RootServerRequest.h"
#include "Database/Interface/ODBCTransaction.h"
#include "Database/Interface/ServerURLs.h"
#include "Database/Objects/SiteNames.h"
#include "Database/Queries/Objects/ObjectVersions.h"
#include "Database/Queries/Signing/ObjectSigning.h"
#include "Database/Queries/Sites/AdminFields.h"
#include "Sharewell/Base/StringPL.h"
#include "Sharewell/Base/TextFormat.h"
#include "Sharewell/Base/TextURL.h"
#include "Sharewell/Base/TextUtilities.h"
#include "Sharewell/Format/LocalizedTexts.h"
#include "Sharewell/Log/RequirementCheck.h"
#include "Sharewell/OpenSSL/Certificates.h"
#include "Sharewell/Pipeline/URLCodec.h"
#include "Sharewell/Time/TimeText.h"
#include "Store/Action/Action.h"
#include "Windows/Certificates/PrivateKeyFiles.h"

namespace {

constexpr std::uint32_t kTrashParentID = 1;

using object_fields::Add;
using object_fields::Set;

// Whole seconds since 1970 of the settings' base time plus the offset.
std::int64_t AbsoluteSeconds(const ActionSettings& settings, TimeInterval offset) {
    return settings.GetInstantFromOffset(offset).GetSeconds();
}

std::string WhoseRelevance(const ActionSettings& settings, const std::string& propertyRelevance) {
    const std::string value = "\"" + StringPL(settings.GetWhoseValue()).ReplaceAll("\"", "%22").str() + "\"";
    std::string relation = settings.GetWhoseRelation();
    if (relation == "matches") relation = "equals";
    if (relation == "does not match") relation = "does not equal";
    const std::string flat = FlattenLineBreaks(ConstData(propertyRelevance)).str();
    if (relation.find_first_of("<=>") != std::string::npos) {
        return FormatToString("numeric value of ((%s) as string) %s numeric value of %s", flat.c_str(),
                              relation.c_str(), value.c_str());
    }
    return FormatToString("(((%s) as string) as lowercase) %s ((%s) as lowercase)", flat.c_str(), relation.c_str(),
                          value.c_str());
}

std::string EncodeParameterText(const std::string& text) {
    return URLEncodeToString(ConstData(text), GetURLUnreservedCharacters());
}

}  // namespace

std::string CurrentUserName(const PropagationHelper& context) { return context.GetUser().GetDatabaseName(); }

void BaseActionCreator::SetSettings(const ActionSettings& settings) {
    if (&settings == &settings_) return;
    settings_ = settings;
}

void BaseActionCreator::SetSource(std::int32_t firstID, std::int32_t patchelID, const std::string& siteName,
                                  const std::string& patchelName, const std::string& siteURL) {
    sourceFirstID_ = firstID;
    sourcePatchelID_ = patchelID;
    sourceSiteName_ = siteName;
    sourcePatchelName_ = patchelName;
    sourceSiteURL_ = siteURL;
}

void BaseActionCreator::WriteSettings(DatabaseObject& action, bool) {
    const ActionSettings& s = settings_;
    Set(action, "Name", title_);
    if (s.GetPreActionShowUI() || s.GetHasRunningMessage() || s.GetIsOffer()) {
        Set(action, "MessageTitle", s.GetActionUITitle());
        if (s.GetPreActionShowUI()) {
            Set(action, "ShowMessage", "Yes");
            Set(action, "MessageText", s.GetPreActionText());
        }
        if (s.GetShowConfirmation()) Set(action, "PreActionConfirmation", s.GetConfirmation());
        if (s.GetAskToSaveWork()) Set(action, "PreActionAskToSaveWork", "Yes");
        if (s.GetShowActionButton()) Set(action, "ShowActionButton", "Yes");
        if (s.GetShowCancelButton()) Set(action, "CancelButton", "Yes");
        Set(action, "PreActionDeadlineBehavior", ActionDeadlineBehaviorToText(s.GetDeadlineBehavior()));
        if (s.GetDeadlineType() == PreActionDeadlineType::Interval) {
            Set(action, "PreActionDeadlineInterval", IntervalChoiceText(s.GetDeadlineInterval()));
        } else {
            Set(action, "PreActionDeadlineOffsetSeconds", std::to_string(AbsoluteSeconds(s, s.GetDeadlineOffset())));
        }
    }
    if (s.GetHasRunningMessage()) {
        Set(action, "ShowRunningMessage", "Yes");
        Set(action, "RunningMessageText", s.GetRunningMessageText());
    }
    if (s.GetHasStartTime()) Set(action, "StartTime", std::to_string(AbsoluteSeconds(s, s.GetStartDateTimeOffset())));
    if (s.GetHasEndTime()) Set(action, "EndTime", std::to_string(AbsoluteSeconds(s, s.GetEndDateTimeOffset())));
    if (s.GetHasTimeRange()) {
        Set(action, "TimeRange",
            FormatToString("%02d:%02d %02d:%02d", static_cast<int>(s.GetStartTime().hour),
                           static_cast<int>(s.GetStartTime().minute), static_cast<int>(s.GetEndTime().hour),
                           static_cast<int>(s.GetEndTime().minute)));
    }
    if (s.GetHasDayOfWeekConstraint()) {
        std::string text;
        for (std::uint32_t day : s.GetDayOfWeekConstraint()) {
            if (day < 7) text += std::string(DayOfWeekName(static_cast<int>(day))) + "|";
        }
        Set(action, "DaysOfWeek", text);
    }
    switch (s.GetActiveUserRequirement()) {
        case ActiveUserRequirement::RequireUser: Set(action, "ActiveUserRelevance", "exists current user"); break;
        case ActiveUserRequirement::RequireNoUser: Set(action, "ActiveUserRelevance", "not exists current user"); break;
        default: Set(action, "ActiveUserRelevance", "true"); break;
    }
    if (s.GetHasWhose()) {
        Set(action, "WhoseHeadingName", s.GetWhoseProperty());
        Set(action, "WhoseRelation", s.GetWhoseRelation());
        Set(action, "WhoseValue", s.GetWhoseValue());
        Set(action, "WhoseRelevance", WhoseRelevance(s, whosePropertyRelevance_));
    } else {
        Set(action, "WhoseRelevance", "true");
    }
    std::uint64_t tries = 1;
    if (s.GetReapply()) tries = s.GetHasReapplyLimit() ? static_cast<std::uint64_t>(s.GetReapplyLimit()) + 1 : 0;
    Set(action, "TryCount", std::to_string(tries));
    if (s.GetHasReapplyInterval()) {
        Set(action, "ReapplyInterval", std::to_string(IntervalChoiceToDuration(s.GetReapplyInterval()).GetSeconds()));
    }
    Set(action, "RetryCount", std::to_string(s.GetHasRetry() ? s.GetRetryCount() : 0u));
    if (s.GetHasRetry()) {
        if (s.GetRetryWaitBehavior() == RetryWaitBehavior::WaitForInterval) {
            Set(action, "RetryDelay", IntervalChoiceText(s.GetRetryWaitInterval()));
        } else {
            Set(action, "RetryDelayRelevance", "wait for reboot");
        }
    }
    if (s.GetHasTemporalDistribution()) {
        const std::int64_t minutes = s.GetTemporalDistribution().GetMicroseconds() / 60000000;
        Set(action, "TemporalDistributionPeriod", std::to_string(static_cast<std::uint32_t>(minutes)));
    }
    if (s.GetPostActionBehavior() != PostActionBehavior::Nothing) {
        if (s.GetPostActionBehavior() == PostActionBehavior::Restart) Set(action, "RestartAfterAction", "Yes");
        if (s.GetPostActionBehavior() == PostActionBehavior::Shutdown) Set(action, "ShutdownAfterAction", "Yes");
        if (s.GetAllowCancel()) Set(action, "RestartShutdownAllowCancel", "Yes");
        Set(action, "PostActionDeadlineBehavior", ActionDeadlineBehaviorToText(s.GetPostActionDeadlineBehavior()));
        Set(action, "PostActionDeadlineInterval", IntervalChoiceText(s.GetPostActionDeadlineInterval()));
        Set(action, "RestartShutdownMessageTitle", s.GetPostActionTitle());
        Set(action, "RestartShutdownMessageText", s.GetPostActionText());
    }
    if (sourceFirstID_ == -1 && sourcePatchelID_ == -1) {
        Set(action, "SourceSiteURL", sourceSiteURL_);
    } else {
        if (sourcePatchelID_ != 0) {
            Set(action, "SourcePatchelId", std::to_string(static_cast<std::uint32_t>(sourcePatchelID_)));
        }
        Set(action, "SourcePatchelName", sourcePatchelName_);
        Set(action, "SourceSiteName", sourceSiteName_);
        Set(action, "SourceSiteURL", sourceSiteURL_);
    }
    if (relevance_.empty()) relevance_ = "true";
    Add(action, "Relevance", relevance_);
    if (s.GetIsOffer()) {
        Set(action, "IsOffer", "Yes");
        Set(action, "OfferDescriptionHTML", s.GetOfferDescriptionHTML());
        Set(action, "OfferCategory", s.GetOfferCategory());
    }
    Set(action, "CreationVNTVersion", "7.0.9.110");
    // Raises UnknownActiveUserType for a value outside the three.
    Set(action, "ActiveUserType", ActiveUserTypeToText(s.GetActiveUserType()));
    Set(action, "UIGroups", MakeUIGroupConstraintsDocument(s.GetUIGroupConstraints()));
    if (s.GetContinueOnErrors()) Set(action, "ContinueOnErrors", "Yes");
    if (targeting_.GetData()) targeting_.Write(action);
}

void SingleActionCreator::Finalize(const ZonedTime&) {
    issuing_.Write(object_);
    WriteSettings(object_, false);
    std::string text;
    if (preActionScript_) {
        if (preActionScript_->mimeType != script_.mimeType) {
            ReportRequirementFailure("GetPreActionScript()->GetMIMEType() == m_typedActionScript.GetMIMEType()",
                                     "Shared\\Database\\Propagation\\SingleActionCreator", __LINE__);
        }
        text += preActionScript_->text + "\r\n\r\n";
    }
    text += script_.text;
    if (postActionScript_) text += "\r\n\r\n" + postActionScript_->text;
    Add(object_, "____EmbeddedActionType", script_.mimeType);
    Add(object_, "EmbeddedAction", text);
    if (lockingExempt_) Set(object_, "LockingExempt", "Yes");
    for (const auto& [name, value] : parameters_) {
        Add(object_, "ActionParameter", "\"" + EncodeParameterText(name) + "\"=\"" + EncodeParameterText(value) + "\"");
    }
    if (successCriteria_) Set(object_, "SuccessCriteria", MakeActionSuccessCriteriaDocument(*successCriteria_));
    if (urgent_) Set(object_, "IsUrgent", "Yes");
}

DatabaseObject SingleActionCreator::NewActionRow(std::uint32_t id, const PropagationHelper& context) const {
    DatabaseObject object(CPropertiesRow(kActionSiteName, id, false, ManyVersion(), parentID_, context.GetTime(),
                                         CurrentUserName(context), kContentTypeAction, title_));
    object.Fields = object_.Fields;
    return object;
}

unsigned long SingleActionCreator::Do(PropagationHelper& context) {
    context.GetStatus().SetStatus(LocalizeText("Generating action..."));
    DatabaseConnection& connection = context.GetConnection();
    const bool requiresCurrentClient = !UsePre70ClientCompatibleMIME(connection);

    object_ = NewActionRow(0, context);
    issuing_ = SMIMEFields();
    issuing_.SetIssuer(CurrentUserName(context));
    issuing_.SetTimeIssued(context.GetTime());
    issuing_.SetIsOperatorSite(context.GetUser().GetType() != "Administrator");
    if (sourceSiteURL_.empty()) {
        SetSource(-1, -1, kActionSiteName, title_, context.GetMasthead().GetGatherURL());
    }
    Finalize(context.GetTime());

    ODBCTransaction transaction(connection.GetODBCHandle());
    const auto id = static_cast<std::uint32_t>(NewObjectID(connection, kActionSiteName));
    object_ = NewActionRow(id, context);
    if (parentID_ == 0) {
        const Action action(object_);
        SignObjectFields(MakeActionMIMEText(action, requiresCurrentClient), issuing_, object_, context, true);
    }
    CreateObject(connection, object_);
    transaction.Commit();
    RequestDownloadMirror(context);
    return id;
}

void SingleActionCreator::RequestDownloadMirror(PropagationHelper& context) {
    MirrorDownloadActionParser parser;
    ModuleVersion version = ZeroClientVersion();
    std::vector<ScriptDownloadItem> downloads;
    try {
        ExtractDownloads(parser, script_.text, downloads, version);
    } catch (const ActionSyntaxError&) {
        return;
    }
    if (downloads.empty()) return;
    context.GetStatus().SetStatus(LocalizeText("Requesting action download..."));
    std::vector<ActionDownloadItem> items;
    for (const ScriptDownloadItem& download : downloads) {
        ActionDownloadItem item;
        item.url = download.url;
        item.hashAlgorithm = download.hashAlgorithm;
        item.hashValue = download.hashValue;
        items.push_back(item);
    }
    const Stringy server = QueryReplicationServerURL(context.GetConnection().GetODBCHandle());
    RootServerRequest(server.GetText()).RequestMirror(items, object_.ID);
}

void SingleActionCreator::Undo(PropagationHelper& context) {
    if (object_.ID == 0) return;
    WithdrawAction(context.GetConnection(), object_.ID);
}

void WithdrawAction(DatabaseConnection& connection, std::uint32_t actionID) {
    DatabaseObject object = LoadObject(connection, kActionSiteName, actionID, false);
    if (object.ParentID == static_cast<std::int32_t>(kTrashParentID)) return;
    MoveObjectToTrash(connection, object);
    const Stringy server = QueryReplicationServerURL(connection.GetODBCHandle());
    RootServerRequest(server.GetText()).CancelMirror(actionID);
}

void SignObjectFields(const std::string& text, SMIMEFields& issuingFields, DatabaseObject& object,
                      PropagationHelper& context, bool isAction) {
    const CredentialSet& credentials = context.GetCredentials();
    const AutoEVPKey key = ReadPrivateKeyFile(credentials.GetSiteKeyFile(), context.GetSiteKeyPassword());
    const AutoX509 certificate = ReadX509File(credentials.GetSiteCertificateFile());
    ObjectSigner signer;
    signer.sign = MakeSMIMETextSigner();
    signer.certificate = certificate.Get();
    signer.key = key.Get();
    signer.issuer = certificate.Get();
    const PropagationSite site = issuingFields.GetPropagationSite();
    if (site.IsCustomSite())
        signer.customSiteCertificates = context.GetSites().GetCustomSiteWriters(site.GetCustomSiteName());
    if (isAction) {
        SignWithFields(context.GetConnection(), object, issuingFields, text, site, signer, context.GetMasthead());
    } else {
        SignObject(context.GetConnection(), object, issuingFields, text, site, signer, context.GetMasthead());
    }
}

std::uint32_t StoreSignedSiteObject(PropagationHelper& context, const DatabaseObject& fields, unsigned contentType,
                                    const std::string& name, SMIMEFields& issuingFields,
                                    const std::function<std::string(std::uint32_t)>& makeText) {
    DatabaseConnection& connection = context.GetConnection();
    ODBCTransaction transaction(connection.GetODBCHandle());
    const auto id = static_cast<std::uint32_t>(NewObjectID(connection, kActionSiteName));
    DatabaseObject object(CPropertiesRow(kActionSiteName, id, false, ManyVersion(), 0, context.GetTime(),
                                         CurrentUserName(context), contentType, name));
    object.Fields = fields.Fields;
    SignObjectFields(makeText(id), issuingFields, object, context, false);
    CreateObject(connection, object);
    transaction.Commit();
    return id;
}
