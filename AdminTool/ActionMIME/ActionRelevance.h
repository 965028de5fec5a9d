#pragma once
// The relevance expressions an agent evaluates for one action: whether it
// applies (site, targeting), when it may start and run again, how often it
// may try and retry, and when it counts as failed. Pure functions of the
// action record and its settings; a builder with nothing to require gives
// "true", which RelevanceAnd drops.

#include <cstdint>
#include <optional>
#include <string>

#include "Sharewell/Base/ModuleVersion.h"
#include "Sharewell/Time/Instant.h"
#include "Store/Action/Action.h"

// The action's settings, or the defaults for a record without settings.
const ActionSettings& SettingsOf(const Action& action);

// The name of the site a gather URL names (the text after its last "/",
// query removed); none when the URL names none.
std::optional<std::string> ReadSiteNameFromURL(const std::string& url);

// The date-time text of the settings' base time plus the offset, at the base
// time's own offset: "Sun, 13 Dec 2026 08:00:00".
std::string SettingsDateTimeText(const ActionSettings& settings, TimeInterval offset);

std::string SiteExistsRelevance(const Action& action);
std::string ActivationConstraintRelevance(const Action& action);
std::string ActiveUserRelevance(const Action& action);
std::string LockStateRelevance(const Action& action);
std::string TryLimitRelevance(const Action& action);
std::string RetryCountRelevance(const Action& action);
std::string TryAndRetryRelevance(const Action& action);
std::string ActiveOrTryLimitRelevance(const Action& action);
std::string TargetingRelevance(const Action& action);
std::string StartTimeRelevance(const Action& action);
std::string ExpirationRelevance(const Action& action);
std::string ReapplyIntervalRelevance(const Action& action);
std::string ActionRelevanceAfterFirstRun(const Action& action);
std::string TimeWindowRelevance(const Action& action);
std::string GroupOrderRelevance(std::uint32_t first, std::uint32_t second);
// What one parse of the action's script tells about its downloads: whether
// it has any, and the highest minimum agent version over its commands. A
// script with a syntax error has no downloads and needs version 0.0.0.0.
struct ScriptDownloadFacts {
    bool hasDownloads = false;
    ModuleVersion requiredVersion;
};
ScriptDownloadFacts ReadScriptDownloadFacts(const Action& action);
// The highest minimum agent version over the script's commands; 0.0.0.0
// for a script with a syntax error.
ModuleVersion RequiredClientVersion(const Action& action);
std::string MinimumClientVersionRelevance(const Action& action);

// Helpers the writers share.
bool IsShellScript(const Action& action);
bool IsSubscriptionKind(const Action& action);
