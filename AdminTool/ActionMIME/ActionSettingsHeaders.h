#pragma once
// An action's settings as the header lines agents read: when it may run and
// how often, what the user sees before, during and after it, and whether it
// is an offer. The action document writer calls these in the header block of
// the action part (agents 7.0 and later) or in its inner message.

#include "Sharewell/Base/ModuleVersion.h"
#include "Sharewell/MIME/MessageReceiver.h"
#include "Store/Action/Action.h"

// The settings headers; `requiredVersion` is what the script needs.
void WriteActionSettingsHeaders(MessageReceiver& writer, const Action& action, bool legacyFree,
                                const ModuleVersion& requiredVersion);
// The user-interface headers (the end time among them).
void WriteActionUIHeaders(MessageReceiver& writer, const Action& action, bool legacyFree);
// "action-end-time" when the action has an end time.
void WriteActionEndTime(MessageReceiver& writer, const Action& action);

// Digits, letters, blank and "-" as they are, every other byte "%" and two
// lower-case hexadecimal digits.
std::string EncodeSettingsHeaderText(const std::string& text);
