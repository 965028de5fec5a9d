/*
 * Writes an action as a MIME digest: a first part with the action and, for some kinds, a second
 * part with its status analysis. MakeActionMIMEText sets up the text pipeline, WriteActionMIME
 * writes the outer message, WriteActionPart the action's headers and multipart body, and
 * WriteScriptMessage the script inside it. The legacyFree flag runs through them and selects one
 * of two forms: the legacy form spells constraints out as relevance headers, the other states
 * settings in headers of their own. Output is streamed, so a message's headers must be written
 * before its body is opened.
 */
#include "AdminTool/ActionMIME/ActionMIMEWriter.h"

#include "AdminTool/ActionContent/ActionContentWriters.h"
#include "AdminTool/ActionMIME/ActionRelevance.h"
#include "AdminTool/ActionMIME/ActionSettingsHeaders.h"
#include "AdminTool/ActionMIME/RelevanceCombinators.h"
#include "Sharewell/Base/TextCompare.h"
#include "Sharewell/Base/TextURL.h"
#include "Sharewell/Log/RequirementCheck.h"
#include "Sharewell/MIME/MessageWriter.h"
#include "Sharewell/MIME/MultipartWriter.h"
#include "Sharewell/Pipeline/LineMaker.h"
#include "Sharewell/Pipeline/StringReceiver.h"
#include "Sharewell/Time/TimeText.h"

namespace {

constexpr const char* kActionContentType = "application/x-vantrel-zazadivi-action";

// Printable ASCII except the three characters that have a meaning in an action-parameter header. A
// value 5% becomes 5%25, and a quote becomes %22, so it cannot end the quoted text early.
const CharacterSet& ParameterCharacters() {
    static const CharacterSet set = CharacterSet().AddRange(32, 126).Remove('%').Remove('"').Remove('=');
    return set;
}

std::string EncodeParameter(const std::string& text) {
    return URLEncodeToString(ConstData(text), ParameterCharacters());
}

// Opens the writer's body, so the caller must have written all headers of that message before.
void WriteBody(MessageReceiver& writer, const std::string& text) {
    LineReceiver& body = writer.GetBodyReceiver(0);
    LineMaker lines(body);
    lines.Begin();
    lines.Receive(ConstData(text));
    lines.End();
}

// False for the three kinds whose reporting is suppressed. Those kinds also keep the legacy form
// whatever the caller asks for, and get no status analysis.
bool IsUnsuppressedKind(std::int32_t kind) {
    return kind != ActionKind::ComputerGroup && kind != ActionKind::ManagementRights &&
           kind != ActionKind::Subscription;
}

// Computer group and management rights actions and lock actions are urgent even without the
// action's own flag. Subscription is not in this list, although IsUnsuppressedKind groups it with
// the first two.
bool IsUrgent(const Action& action) {
    const std::int32_t kind = action.GetKind();
    return action.IsUrgent() || kind == ActionKind::ComputerGroup || kind == ActionKind::ManagementRights ||
           action.IsLock();
}

void WriteTargetingBlock(MessageReceiver& writer, const Action& action) {
    // A subscription action gets no targeting headers; its conditions are in its own relevance.
    if (IsSubscriptionKind(action)) return;
    FeedHeaderField(writer, "X-Classify-Subsequent-Relevance", "Targeting");
    FeedHeaderField(writer, "X-Relevant-When", TargetingRelevance(action));
}

void WriteScriptMessage(MessageReceiver& writer, const Action& action, bool legacyFree,
                        std::optional<std::uint32_t> startAction, std::optional<std::uint32_t> endAction,
                        const GroupMemberMap& members) {
    writer.BeginMessage(0);
    FeedHeaderField(writer, "Content-Type", action.GetActionScript().mimeType);
    if (ReadScriptDownloadFacts(action).hasDownloads) FeedHeaderField(writer, "action-requires-downloads", "1");
    // UI headers go here in the legacy form; in the other form WriteActionPart writes them among
    // the part's headers, so they do not appear in both places.
    if (!legacyFree) WriteActionUIHeaders(writer, action, false);
    FeedHeaderField(writer, "site-context", action.GetSourceSiteURL());
    FeedHeaderField(writer, "patchel-context", std::to_string(GetPatchelContextID(action)));
    if (!legacyFree) {
        // One activate-when header for each constraint, in this order. The legacyFree form leaves
        // them out and relies on the settings headers of the enclosing part.
        for (const std::string& relevance :
             {ActivationConstraintRelevance(action), TimeWindowRelevance(action), StartTimeRelevance(action),
              ActiveUserRelevance(action), RetryCountRelevance(action), RetryWaitRelevance(action),
              ActiveOrTryLimitRelevance(action), GroupConstraintRelevance(action, startAction, endAction, members),
              LockStateRelevance(action), MinimumClientVersionRelevance(action)}) {
            FeedHeaderField(writer, "activate-when", relevance);
        }
    }
    // The issue date comes first, as a parameter in the same "name"="value" form as the action's
    // own. Encoding the names and values keeps the quotes and the equals sign between them
    // unambiguous.
    FeedHeaderField(
        writer, "action-parameter",
        "\"action issue date\"=\"" + EncodeParameter(FormatZonedTime(action.GetSMIMEFields().GetTimeIssued())) + "\"");
    for (const auto& [name, value] : action.GetParameters()) {
        FeedHeaderField(writer, "action-parameter",
                        "\"" + EncodeParameter(name) + "\"=\"" + EncodeParameter(value) + "\"");
    }
    WriteBody(writer, action.GetActionScript().text);
    writer.EndMessage(0);
}

}  // namespace

void WriteClassifiedRelevance(MessageReceiver& writer, const std::string& classWord, const std::string& relevance) {
    // Empty and "true" put no restriction on the agent, so both headers are dropped together.
    // Writing the class header alone would make it label whatever relevance header comes next.
    if (relevance.empty() || EqualsIgnoringCase(relevance, "true")) return;
    FeedHeaderField(writer, "X-Classify-Subsequent-Relevance", classWord);
    FeedHeaderField(writer, "X-Relevant-When", relevance);
}

void WriteActionPart(MessageReceiver& writer, const Action& action, bool legacyFree,
                     std::optional<std::uint32_t> startAction, std::optional<std::uint32_t> endAction,
                     const GroupMemberMap& memberActions) {
    const std::int32_t kind = action.GetKind();
    const bool member = IsGroupMemberKind(kind);
    const ActionSettings& settings = SettingsOf(action);
    writer.BeginMessage(0);
    FeedHeaderField(writer, "Subject", action.GetDisplayName());
    // Kinds not named below keep "Action". The start and end of a group have their own words,
    // while members, pre-group and post-group actions share one.
    const char* componentType = "Action";
    if (kind == ActionKind::GroupStart) componentType = "Group StartAction";
    if (kind == ActionKind::GroupEnd) componentType = "Group EndAction";
    if (kind == ActionKind::GroupMember || kind == ActionKind::PreGroup || kind == ActionKind::PostGroup) {
        componentType = "Group SubAction";
    }
    FeedHeaderField(writer, "X-Action-Component-Type", componentType);
    // Group start and end are helpers around the members and do not report, nor do the three kinds
    // IsUnsuppressedKind excludes.
    if (kind == ActionKind::GroupStart || kind == ActionKind::GroupEnd || !IsUnsuppressedKind(kind)) {
        FeedHeaderField(writer, "X-Action-Suppress-Reporting", "1");
    }
    const bool listTargeting = action.GetTargetingFields().GetTargetingMethod() == 1;
    // The legacy form first adds the retry and reapply conditions as plain relevance, outside any
    // class. The other form carries neither here; it writes full targeting for group members and
    // list targeting, and otherwise just the target relevance, which is skipped when it is empty
    // or "true".
    if (!legacyFree) {
        FeedHeaderField(writer, "X-Relevant-When", TryAndRetryRelevance(action));
        FeedHeaderField(writer, "X-Relevant-When", ReapplyIntervalRelevance(action));
        WriteTargetingBlock(writer, action);
    } else if (member || listTargeting) {
        WriteTargetingBlock(writer, action);
    } else {
        WriteClassifiedRelevance(writer, "Targeting", action.GetTargetingFields().GetTargetRelevance());
    }
    bool successHeaders = true;
    if (!legacyFree) {
        // The legacy form passes the group's start and end ids and its members along, so that the
        // group can shape applicability. The other form writes the action's relevance unchanged.
        WriteClassifiedRelevance(writer, "Applicability",
                                 GroupApplicabilityRelevance(action, startAction, endAction, memberActions));
        WriteClassifiedRelevance(writer, "Expiration", ExpirationRelevance(action));
        // In the legacy form success headers are written for group members alone; in the other
        // form they are written for every action.
        successHeaders = member;
    } else {
        WriteClassifiedRelevance(writer, "Applicability", action.GetRelevance());
    }
    if (successHeaders) {
        switch (action.GetSuccessCriteria().GetOption()) {
            case SuccessCriteriaOption::OriginalRelevance:
                if (legacyFree) {
                    FeedHeaderField(writer, "X-Success-Criteria", "OriginalRelevance");
                } else {
                    // Relevance that still holds after the run means the action failed, so the
                    // original relevance itself serves as the failure test. The legacyFree form
                    // names the criterion instead.
                    FeedHeaderField(writer, "X-Failed-When", action.GetRelevance());
                }
                break;
            case SuccessCriteriaOption::RunToCompletion:
                FeedHeaderField(writer, "X-Success-Criteria", "RunToCompletion");
                break;
            case SuccessCriteriaOption::CustomRelevance:
                FeedHeaderField(writer, "X-Success-Criteria", "CustomRelevance");
                FeedHeaderField(writer, "X-Failed-When", action.GetSuccessCriteria().GetCustomRelevance());
                break;
        }
    }
    if (member)
        FeedHeaderField(writer, "x-group-error-policy",
                        settings.GetContinueOnErrors() ? "ContinueOnError" : "AbortOnError");
    FeedHeaderField(writer, "X-Patchel-ID", std::to_string(action.GetID()));
    // The group's start action lists the ids of its members, in the order of the map: members 12,
    // 15 and 20 give "12,15,20".
    if (kind == ActionKind::GroupStart) {
        std::string ids;
        for (const auto& entry : memberActions) {
            if (!ids.empty()) ids += ",";
            ids += std::to_string(entry.first);
        }
        FeedHeaderField(writer, "x-action-group-id-list", ids);
    }
    // Written just for members left out of the group's applicability; a missing header means the
    // member is included.
    if (member && !action.IsIncludedInRelevance()) FeedHeaderField(writer, "X-Include-In-Group-Applicability", "false");
    if (IsUrgent(action)) FeedHeaderField(writer, "X-Patchel-Urgent", "true");
    if (legacyFree) {
        // A group member carries just its end time here. An action outside a group gets the
        // complete settings, the client version it requires and the UI headers.
        if (member) {
            WriteActionEndTime(writer, action);
        } else {
            WriteActionSettingsHeaders(writer, action, true, RequiredClientVersion(action));
            WriteActionUIHeaders(writer, action, true);
        }
    }
    // Created before the Content-Type header because that header has to quote its boundary. It is
    // attached to the body only after the last header has been written.
    MultipartWriter parts;
    FeedHeaderField(writer, "Content-Type",
                    "multipart/related; boundary=\"" + parts.GetBoundary() + "\"; type=\"" + kActionContentType + "\"");
    parts.Attach(writer.GetBodyReceiver(0));
    parts.BeginMultipart(0);
    // The user's message travels as a text part of its own, ahead of the script, and only in the
    // legacy form. If a confirmation is to be shown, its text replaces the pre-action text.
    if (!legacyFree && settings.GetPreActionShowUI()) {
        MessageWriter message(parts.GetPartReceiver(0));
        message.BeginMessage(0);
        FeedHeaderField(message, "Content-Type", "text/plain; charset=us-ascii");
        FeedHeaderField(message, "Subject", settings.GetActionUITitle());
        WriteBody(message, settings.GetShowConfirmation() ? settings.GetConfirmation() : settings.GetPreActionText());
        message.EndMessage(0);
        parts.EndPart(0);
    }
    {
        MessageWriter part(parts.GetPartReceiver(0));
        part.BeginMessage(0);
        FeedHeaderField(part, "Content-Type", kActionContentType);
        // The script is a complete message within the body of the action part, with its own
        // headers. Closing goes from the inside out: WriteScriptMessage ends the inner message,
        // then the enclosing message and the multipart part are ended.
        MessageWriter inner(part.GetBodyReceiver(0));
        WriteScriptMessage(inner, action, legacyFree, startAction, endAction, memberActions);
        part.EndMessage(0);
        parts.EndPart(0);
    }
    parts.EndMultipart(0);
    writer.EndMessage(0);
}

void WriteActionMIME(MessageReceiver& writer, const Action& action, bool requiresCurrentClient) {
    const std::int32_t kind = action.GetKind();
    // Members and the start and end actions of a group do not belong here: they need the group's
    // ids and member map, and the calls below pass none.
    if (IsGroupMemberKind(kind)) {
        ReportRequirementFailure("!action.IsMultipleActionGroupMember() && !action.IsStartEndAction()", __FILE__,
                                 __LINE__);
    }
    const bool offer = SettingsOf(action).GetIsOffer();
    // An offer takes the legacyFree form even if requiresCurrentClient is false. A subscription,
    // computer group or management rights action takes the legacy form even if it is true.
    const bool legacyFree = (requiresCurrentClient || offer) && IsUnsuppressedKind(kind);
    writer.BeginMessage(0);
    FeedHeaderField(writer, "MIME-Version", "1.0");
    FeedHeaderField(writer, "Subject", action.GetDisplayName());
    // For this targeting method the target relevance also stands on the outer message, in addition
    // to the targeting inside the action part.
    if (action.GetTargetingFields().GetTargetingMethod() == 1) {
        FeedHeaderField(writer, "X-Relevant-When", action.GetTargetingFields().GetTargetRelevance());
    }
    // Keeps agents below 7.0 away from the legacyFree form. The test for offer is separate because
    // an offer of a suppressed kind is written in the legacy form and still needs this limit.
    if (legacyFree || offer) FeedHeaderField(writer, "X-Relevant-When", "version of client >= \"7.0\"");
    MultipartWriter parts;
    FeedHeaderField(writer, "Content-Type", "multipart/digest; boundary=\"" + parts.GetBoundary() + "\"");
    parts.Attach(writer.GetBodyReceiver(0));
    parts.BeginMultipart(0);
    {
        MessageWriter part(parts.GetPartReceiver(0));
        // No start or end id and an empty member map: the action stands alone. WriteActionPart
        // begins and ends the message itself, so just the multipart part remains to be closed
        // here.
        WriteActionPart(part, action, legacyFree, std::nullopt, std::nullopt, GroupMemberMap());
        parts.EndPart(0);
    }
    // The digest thus has two parts for an ordinary action in the legacy form, and one part
    // otherwise.
    if (IsUnsuppressedKind(kind) && !legacyFree) {
        MessageWriter part(parts.GetPartReceiver(0));
        WriteActionStatusAnalysis(part, action, std::nullopt, std::nullopt, GroupMemberMap());
        parts.EndPart(0);
    }
    parts.EndMultipart(0);
    writer.EndMessage(0);
}

std::string MakeActionMIMEText(const Action& action, bool requiresCurrentClient) {
    // The text flows from writer through lines and collector into text. Each object refers to the
    // one declared before it, so the order of these declarations matters. The flattener ends lines
    // with "\n".
    std::string text;
    StringReceiver collector(text);
    LineFlattener lines(ConstData("\n"), collector);
    MessageWriter writer(lines);
    WriteActionMIME(writer, action, requiresCurrentClient);
    return text;
}
