/*
 * Turns an action and its group neighbours into relevance text, and writes that text out as one
 * analysis message. The functions that return strings build clauses and combine them through the
 * relevance combinators; they write nothing themselves. WriteActionStatusAnalysis feeds a
 * MessageReceiver in a fixed order: begin, header fields, one body line, end. PrecedingActions
 * decides which actions must come first, and both the group constraint text and the message body
 * use it, so the two stay in step.
 */
#include "AdminTool/ActionMIME/ActionStatusAnalysis.h"

#include <set>
#include <vector>

#include "AdminTool/ActionContent/ActionContentWriters.h"
#include "AdminTool/ActionMIME/ActionRelevance.h"
#include "AdminTool/ActionMIME/ActionStatusAnalysisInternal.h"
#include "AdminTool/ActionMIME/RelevanceCombinators.h"
#include "Sharewell/Base/StringPL.h"
#include "Sharewell/Base/TextFormat.h"
#include "Sharewell/Base/TextUtilities.h"
#include "Sharewell/Log/RequirementCheck.h"
#include "Sharewell/Pipeline/LineMaker.h"

namespace {

// True while the action has no system constraint or one other than 19. The "adc" part of the
// message body tests the opposite, so the number must stay the same in both places.
std::string SystemConstraintClause(std::uint32_t id) {
    return FormatToString("((not exists system constraint of action %u) or (system constraint of action %u != %i)) ",
                          id, id, 19);
}

// The start and end identities the group texts need; 0 stands for one that
// was not given (the failed requirement is reported by the caller).
std::uint32_t IdOrZero(std::optional<std::uint32_t> id) { return id.value_or(0); }

// A group start waits for nothing, a group end for every member, and any other kind for the start
// action if one is given. The set yields identities in ascending order, which keeps the generated
// text the same from run to run.
std::set<std::uint32_t> PrecedingActions(const Action& action, std::optional<std::uint32_t> startAction,
                                         const GroupMemberMap& members) {
    std::set<std::uint32_t> preceding;
    if (action.GetKind() == ActionKind::GroupStart) return preceding;
    if (action.GetKind() == ActionKind::GroupEnd) {
        for (const auto& member : members) preceding.insert(member.first);
        return preceding;
    }
    if (startAction) preceding.insert(*startAction);
    return preceding;
}

// The whole property goes out as a single body line, so relevance that spans several lines has to
// be flattened before it is embedded.
std::string Flatten(const std::string& text) { return FlattenLineBreaks(ConstData(text)).str(); }

// Replaces every occurrence of the letters "action", even within a longer word or before a number
// that is already there. It therefore suits only texts that name the action by the bare word.
std::string ReplaceAction(const std::string& text, const std::string& replacement) {
    return StringPL(text).ReplaceAll("action", replacement.c_str()).str();
}

}  // namespace

// Without retry the answer is "true". Otherwise the result is a chain of ORs with no parentheses
// around the whole, so a caller that puts it beside an AND must add them.
std::string RetryWaitRelevance(const Action& action) {
    const ActionSettings& settings = SettingsOf(action);
    if (!settings.GetHasRetry()) return "true";
    // These two alternatives let the action start at once when it has not run yet or has no start
    // time to measure the wait from.
    const std::string prefix = "(active count of action = 0) OR (not exists active start time of action) OR ";
    if (settings.GetRetryWaitBehavior() == RetryWaitBehavior::WaitForReboot) {
        return prefix + "(boot time of operating system > active start time of action)";
    }
    if (settings.GetRetryWaitBehavior() != RetryWaitBehavior::WaitForInterval) {
        ReportRequirementFailure("action.Settings().RetryWaitBehavior() == RetryWaitBehaviorWaitForInterval", __FILE__,
                                 __LINE__);
    }
    const std::string name = IntervalChoiceText(settings.GetRetryWaitInterval());
    // An unknown choice has no name; it waits as the table's first choice.
    const std::string known = name.empty() ? std::string(IntervalChoiceName(0)) : name;
    // Splits a choice name into number and unit. "15 minutes" would give count 15, then "15
    // minute", then " minute" after two characters are cut, then "minute", and so "(15 * minute)".
    // With "1 hour" the cut takes the digit and the blank. The fixed cut of two works for numbers
    // of one or two digits; a third digit would stay in the unit.
    const int count = std::atoi(known.c_str());
    std::string unit = known;
    if (!unit.empty() && unit.back() == 's') unit.pop_back();
    unit = unit.size() > 2 ? unit.substr(2) : std::string();
    unit.erase(0, unit.find_first_not_of(' ') == std::string::npos ? unit.size() : unit.find_first_not_of(' '));
    return prefix + FormatToString("((now - active start time of action) > (%d * %s))", count, unit.c_str());
}

// True when at least one member is relevant yet held back by a constraint that counts. Constraints
// 1, 7 and 5 do not count, and constraint 0 counts only together with system constraint 3, 6, 7, 8
// or 9. So 0 with 6 holds, while 0 with 19 does not. A member with empty relevance is taken as
// relevant. Without members the text is "false".
std::string ConstrainedGroupRelevance(const GroupMemberMap& members) {
    std::vector<std::string> clauses;
    for (const auto& [m, t] : members) {
        const std::string c = t.empty() ? std::string("true") : RelevanceExistsTrueWhose(t);
        clauses.push_back(FormatToString(
            "( ( %s ) AND ( constrained of action %u AND constraint of action %u != %u AND constraint of "
            "action %u != %u AND constraint of action %u != %u AND ( constraint of action %u != 0 OR ( exists "
            "system constraint of action %u AND exists (%u; %u; %u; %u; %u ) whose ( system constraint of "
            "action %u = it ) ) ) ) )",
            c.c_str(), m, m, 1u, m, 7u, m, 5u, m, m, 3u, 6u, 7u, 8u, 9u, m));
    }
    return RelevanceOrAll(clauses);
}

// Gives the condition under which the action applies, by its place in the group. A start or end
// action needs both identities; an ordinary action needs neither, and without a start action its
// own relevance comes back unchanged.
std::string GroupApplicabilityRelevance(const Action& action, std::optional<std::uint32_t> startAction,
                                        std::optional<std::uint32_t> endAction, const GroupMemberMap& members) {
    std::vector<std::string> list;
    const std::int32_t kind = action.GetKind();
    if (kind == ActionKind::GroupStart || kind == ActionKind::GroupEnd) {
        if (!startAction) ReportRequirementFailure("!startActionID.IsNull()", __FILE__, __LINE__);
        if (!endAction) ReportRequirementFailure("!endActionID.IsNull()", __FILE__, __LINE__);
    }
    // The start applies if any member does; with no members the join yields "false", so it never
    // applies.
    if (kind == ActionKind::GroupStart) {
        std::vector<std::string> memberClauses;
        for (const auto& member : members) memberClauses.push_back(RelevanceExistsTrueWhose(member.second));
        list.push_back(RelevanceOrAll(memberClauses));
        const std::uint32_t end = IdOrZero(endAction);
        // Keeps a new round from starting before the previous one has ended. With start count 2
        // and end count 2 the start may run again; with 3 and 2 it waits for the end action. The
        // plain "action" here is the start action itself.
        list.push_back(FormatToString(
            "( not exists first active count of action OR first active count of action = 0 OR ( exists first "
            "active count of action %u AND first active count of action <= first active count of action %u "
            ") )",
            end, end));
    } else if (kind == ActionKind::GroupEnd) {
        for (const auto& member : members) list.push_back(SystemConstraintClause(member.first));
        const std::string constrained = ConstrainedGroupRelevance(members);
        const std::string order = GroupOrderRelevance(IdOrZero(startAction), IdOrZero(endAction));
        // The end is held off while a relevant member is still constrained. Without members the
        // inner text is "false", so its negation lets the end through and only the order clause
        // decides.
        list.push_back(FormatToString("( not ( %s ) ) AND ( %s )", constrained.c_str(), order.c_str()));
    } else {
        list.push_back(action.GetRelevance());
        if (startAction) list.push_back(SystemConstraintClause(*startAction));
    }
    return RelevanceAndAll(list);
}

// Gives the condition for running now, as opposed to applying at all. Kinds outside a group get
// "true" and so are never held back by it.
std::string GroupConstraintRelevance(const Action& action, std::optional<std::uint32_t> startAction,
                                     std::optional<std::uint32_t> endAction, const GroupMemberMap& members) {
    const std::int32_t kind = action.GetKind();
    if (!IsGroupMemberKind(kind)) return "true";
    std::vector<std::string> list;
    for (std::uint32_t p : PrecedingActions(action, startAction, members)) {
        // A preceding action must not be active. If it is still pending, it stops blocking only
        // when its constraint is 5, 1 or 7, or when it has a system constraint outside the ten
        // listed. Pending with constraint 5 lets this action go on; pending with system constraint
        // 19 alone keeps it waiting.
        list.push_back(FormatToString(
            "( not active of action %u and ( not pending of action %u or ( exists constraint of action %u and "
            "exists (%u; %u; %u) whose ( constraint of action %u = it ) ) or ( exists system constraint of "
            "action %u AND not exists (%u; %u; %u; %u; %u; %u; %u; %u; %u; %u ) whose ( system constraint of "
            "action %u = it ) ) ) )",
            p, p, p, 5u, 1u, 7u, p, p, 3u, 6u, 7u, 8u, 9u, 17u, 18u, 19u, 20u, 21u, p));
    }
    if (kind == ActionKind::GroupStart) {
        list.push_back(ConstrainedGroupRelevance(members));
    } else if (kind != ActionKind::GroupEnd) {
        list.push_back(GroupOrderRelevance(IdOrZero(startAction), IdOrZero(endAction)));
    }
    // Only a group end without members can arrive here with an empty list, because a start adds
    // the constrained text and every other member kind adds the order text.
    if (list.empty()) ReportRequirementFailure("!constraints.empty()", __FILE__, __LINE__);
    return RelevanceAndAll(list);
}

// Accepts ordinary actions only; group start, group end, computer group and management rights
// kinds are reported as a failed requirement. Header fields must all be fed before the body
// receiver is used.
void WriteActionStatusAnalysis(MessageReceiver& writer, const Action& action, std::optional<std::uint32_t> startAction,
                               std::optional<std::uint32_t> endAction, const GroupMemberMap& members) {
    const std::int32_t kind = action.GetKind();
    if (kind == ActionKind::GroupStart || kind == ActionKind::GroupEnd || kind == ActionKind::ComputerGroup ||
        kind == ActionKind::ManagementRights) {
        ReportRequirementFailure(
            "!action.IsManagementRightsAction() && !action.IsComputerGroupAction() && !action.IsStartEndAction()",
            __FILE__, __LINE__);
    }
    const std::string id = std::to_string(action.GetID());
    const std::int32_t method = action.GetTargetingFields().GetTargetingMethod();
    writer.BeginMessage(0);
    FeedHeaderField(writer, "Content-Type", "application/x-vantrel-zazadivi-analysis");
    FeedHeaderField(writer, "Subject", "Status of Action " + id);
    FeedHeaderField(writer, "X-Action-Component-Type", "Action Analysis");
    // Targeting method 1 gets no such field at all. Once the analysis has been evaluated or the
    // action has run, the field holds even where the targeting no longer matches.
    if (method != 1) {
        // An untargeted action has no targeting relevance: it applies to
        // every computer that has the site.
        const std::string targeting =
            method == 0 ? std::string("true") : action.GetTargetingFields().GetTargetRelevance();
        const std::string applicability =
            method == 2 ? GroupApplicabilityRelevance(action, startAction, endAction, members) : std::string("true");
        FeedHeaderField(
            writer, "X-Relevant-When",
            RelevanceOrAll({RelevanceAndAll({targeting, SiteExistsRelevance(action), applicability}),
                            "exists last time of analysis", "first active count of action " + id + " > 0"}));
    }
    // Holds when a fresh answer is due: the analysis was never evaluated, the action changed at or
    // after the last evaluation, or the action is not relevant now.
    FeedHeaderField(writer, "X-Relevant-When",
                    RelevanceOrAll({"not exists last time of analysis", "not exists last change time of action " + id,
                                    "last time of analysis <= last change time of action " + id,
                                    "0 = number of trues whose (" + ActionRelevanceAfterFirstRun(action) + ")"}));
    // The identity is put in after the join, so it reaches both clauses: the first becomes "active
    // count of action 123 > 0". If the try limit text is "false", the join drops it and the first
    // clause stands alone.
    FeedHeaderField(
        writer, "X-Relevant-When",
        ReplaceAction(RelevanceOr("active count of action > 0", TryLimitRelevance(action)), "action " + id));
    // Widened to 64 bits before the addition so that the sum cannot wrap. Action 123 gives
    // 2147483771, and an identity of 2147483648 gives 4294967296 rather than 0.
    FeedHeaderField(writer, "X-Patchel-ID", std::to_string(static_cast<std::uint64_t>(action.GetID()) + 2147483648u));
    FeedHeaderField(writer, "patchel-context", std::to_string(GetPatchelContextID(action)));
    FeedHeaderField(writer, "site-context", action.GetSourceSiteURL());

    const std::string relevant = (kind == ActionKind::GroupStart || kind == ActionKind::GroupEnd)
                                     ? GroupApplicabilityRelevance(action, startAction, endAction, members)
                                     : ActionRelevanceAfterFirstRun(action);
    // The property is one string expression made of "name=value" parts, each closed by a colon.
    // Every value is turned into a string first, since "&" joins strings.
    std::string body = "q" + id + ": " + RelevanceAsString("action " + id) + " & \"notexpired=\" & " +
                       RelevanceAsString("1 = number of trues whose (" + ExpirationRelevance(action) + ")") +
                       " & \":relevant=\" & " + RelevanceAsString(RelevanceExistsTrueWhose(Flatten(relevant))) +
                       " & \":\"";
    const std::set<std::uint32_t> preceding = PrecedingActions(action, startAction, members);
    // With nothing preceding, both parts are left out rather than reported as false. "adc" is true
    // if any preceding action has system constraint 19; "adwu" is true if any is active with its
    // last active line number still 0.
    if (!preceding.empty()) {
        std::vector<std::string> states;
        std::vector<std::string> running;
        for (std::uint32_t p : preceding) {
            const std::string ps = std::to_string(p);
            states.push_back(RelevanceAnd("exists system constraint of action " + ps,
                                          "system constraint of action " + ps + " = 19"));
            running.push_back(
                RelevanceAndAll({"exists last active line number of action " + ps,
                                 "last active line number of action " + ps + " = 0", "active of action " + ps}));
        }
        body += "& \"adc=\" & " + RelevanceAsString(RelevanceOrAll(states)) + " & \":\"";
        body += "& \"adwu=\" & " + RelevanceAsString(RelevanceOrAll(running)) + " & \":\"";
    }
    LineReceiver& bodyLines = writer.GetBodyReceiver(0);
    LineMaker lines(bodyLines);
    lines.Begin();
    lines.Receive(ConstData(body));
    lines.End();
    writer.EndMessage(0);
}
