#pragma once
// What agents older than 7.0 need of an action: an analysis whose single
// property reports the action's state per computer (in force, relevant, how
// its group dependencies stand), and the relevance texts of multiple-action
// groups and retry waits in those agents' terms, which the current action
// part also carries.

#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "Sharewell/MIME/MessageReceiver.h"
#include "Store/Action/Action.h"

// A group's member identities with each member's relevance.
using GroupMemberMap = std::map<std::uint32_t, std::string>;

// The analysis of the action's state as one MIME message.
void WriteActionStatusAnalysis(MessageReceiver& writer, const Action& action, std::optional<std::uint32_t> startAction,
                               std::optional<std::uint32_t> endAction, const GroupMemberMap& members);

std::string RetryWaitRelevance(const Action& action);
std::string GroupApplicabilityRelevance(const Action& action, std::optional<std::uint32_t> startAction,
                                        std::optional<std::uint32_t> endAction, const GroupMemberMap& members);
std::string GroupConstraintRelevance(const Action& action, std::optional<std::uint32_t> startAction,
                                     std::optional<std::uint32_t> endAction, const GroupMemberMap& members);
