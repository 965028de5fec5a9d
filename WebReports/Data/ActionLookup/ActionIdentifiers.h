#pragma once
// The one rule of who may see an action named by its identifier
// ("ActionID", "<database name>/<action number>", each part percent-encoded
// as in every object identifier): the single action page's. The action
// page, the scheduled activities of type "Action" (their form and typed
// posts, their names on the list, the activity's page, the edit-several page
// and CSV archives, the placeholders of their runs) all ask it.

#include <string_view>

#include "WebReports/Data/Context/WebReportsDataContext.h"
#include "WebReports/Data/StoreWalks/StoreCursors.h"

// The action the identifier names, found as the action pages find it: in the
// named database only, among the actions the data context's two filters let
// its user see (their sites and Patchels; a database either filter
// excludes holds none). At its end for a database or an action that is
// unknown and for one the filters hide. ExceptionPL, NotANumeral or
// NumeralTooLarge for a text that is not "<text>/<number>"; an empty text
// names nothing.
WebReportsDataContext::AllActionHandle FindActionByIdentifier(WebReportsDataContext& context,
                                                              std::string_view identifier);

// Whether the identifier names an action the data context's user may see;
// false for a text of another form too.
bool IsActionOpenToUser(WebReportsDataContext& context, std::string_view identifier);
