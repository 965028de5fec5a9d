#pragma once
// The pieces of action content only the administration tool writes: the two
// XML documents that carry action settings, the one-line form of user-group
// conditions, the offer description page, the names of interval choices and
// the MIME type of shell scripts.

#include <cstdint>
#include <optional>
#include <string>

#include "Sharewell/Base/ConstData.h"
#include "Sharewell/Files/FileLocation.h"
#include "Store/ActionPreset/ActionSettingsTypes.h"
#include "Store/ActionPreset/ActionSuccessCriteria.h"
#include "Store/ActionPreset/UIGroupConstraint.h"

class Action;

// `<?xml version="1.0" encoding="UTF-8"?>`, then "ActionSuccessCriteria"
// holding the criteria's "SuccessCriteria" element.
std::string MakeActionSuccessCriteriaDocument(const ActionSuccessCriteria& criteria);
// The same with "UIGroupConstraintsDocument" holding "UIGroupConstraints".
std::string MakeUIGroupConstraintsDocument(const UIGroupConstraintList& constraints);

// The conditions as one line, comma-separated: "S:Win9x", "S:WinNT",
// "L:<name>" or "L:<name>,<sid>", names and SIDs URL-encoded (a comma in a
// name is "%2C"). A condition of another kind is logged as a failed
// requirement and writes nothing in its slot.
std::string FormatUIGroupConstraints(const UIGroupConstraintList& constraints);

// How the offer page is shown: 0 edited in the tool (the message is an
// editable section), 1 previewed in the tool, 2 as the agent shows it (the
// style sheet beside the page, the link takes the offer).
enum OfferPageMode : int { OfferPageEditing = 0, OfferPagePreview = 1, OfferPageAgent = 2 };

// The offer's description page: the title and category escaped, the message
// HTML as given.
std::string MakeOfferDescriptionHTML(ConstData title, ConstData category, ConstData messageHTML,
                                     const std::optional<FileLocation>& styleSheetFolder, int mode);
// "Click here to accept this offer.", "here" a link to "cid:takeOffer" or a
// span that looks like one.
std::string MakeOfferActionLink(bool takeOfferLink);

// The name of an interval choice ("1 minute" ... "30 days"); empty for a
// code outside the table.
std::string IntervalChoiceText(IntervalChoice code);

// The Patchel an action's content speaks for, which the action document
// names in its "patchel-context" header: the Patchel the action was made
// from when it has one, else the action itself.
std::uint32_t GetPatchelContextID(const Action& action);

// The MIME type of the shell scripts actions carry.
ConstData ShellMIMEType();

// A shell script as an action part.
struct ShellScriptPart {
    explicit ShellScriptPart(std::string script) : contentType(ShellMIMEType().ToString()), text(std::move(script)) {}
    std::string contentType;
    std::string text;
};
