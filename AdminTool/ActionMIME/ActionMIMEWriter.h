#pragma once
// One action as the MIME document the action site carries: a digest whose
// first part is the action in the form agents 7.0 and later read and, when
// older agents may still have to run it, a second part with the action's
// status analysis in their form. The caller captures the document, signs it
// and stores it.

#include <cstdint>
#include <optional>
#include <string>

#include "AdminTool/ActionMIME/ActionStatusAnalysis.h"
#include "Sharewell/MIME/MessageReceiver.h"
#include "Store/Action/Action.h"

// The whole document; `requiresCurrentClient` leaves the legacy part out.
void WriteActionMIME(MessageReceiver& writer, const Action& action, bool requiresCurrentClient);
// The current-form action part as one message.
void WriteActionPart(MessageReceiver& writer, const Action& action, bool legacyFree,
                     std::optional<std::uint32_t> startAction, std::optional<std::uint32_t> endAction,
                     const GroupMemberMap& memberActions);
// "X-Classify-Subsequent-Relevance" with the class word and "X-Relevant-When"
// with the relevance, unless the relevance is empty or "true" (ASCII case
// ignored).
void WriteClassifiedRelevance(MessageReceiver& writer, const std::string& classWord, const std::string& relevance);

// WriteActionMIME into a text whose lines end in a line feed.
std::string MakeActionMIMEText(const Action& action, bool requiresCurrentClient);
