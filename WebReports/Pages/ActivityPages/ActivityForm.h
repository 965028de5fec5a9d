#pragma once
// The activity form: the one set of request parameters by which an activity
// goes to the browser and comes back. Reading a posted create or single-edit
// form, its checks in a fixed order (the first failing check's message is
// the only one), storing it, and turning an activity back into the fields.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "WebReports/Web/Html/Html.h"

class HTMLWriter;
class ScheduledActivity;
class URLParameters;
class WebReportsDataContext;
class WebReportsUser;

// A folder of that name lies directly below the archive root.
bool ArchiveFolderExists(std::string_view name);

// "E-mail headers cannot hold line breaks." for a sender or subject that
// would add a header line to the activity's mails; "" otherwise.
std::string CheckActivityMailHeaders(const std::string& sender, const std::string& subject);

// Reads, checks and stores the create (number -1) or single-edit form; every
// field it reads is taken out of the parameters. False with the message when
// a check failed (nothing is stored); true otherwise. Editing another user's
// activity is refused to anyone but an administrator; a stored report that
// is not open to the user (the rule of the report page) is refused with the
// report page's own sentence ("Could not find the report identified by:"),
// an action the user may not see (the rule of the action page,
// IsActionOpenToUser) with the action page's. The saving user becomes the
// activity's creator: an administrator's save of another user's activity is
// stored only when the form confirms taking it over (ActivityTakeover.h),
// and then records from whom.
bool SaveActivityFromForm(WebReportsDataContext& context, const WebReportsUser& user, URLParameters& parameters,
                          std::int32_t number, std::string& error);

// The sentence a failed save or edit left, as the page shows it: escaped,
// but the mail-server sentence with its link to the mail options.
Html ActivityErrorHtml(const HTMLWriter& writer, const std::string& error);

// Adds the fields that describe the activity.
void FillFormFromActivity(const ScheduledActivity& activity, URLParameters& parameters);

// The edit-several form: the parts whose edit check box is set, applied to
// each listed activity, each written back only when it changed. False with
// the message when a check failed (nothing is changed). Only an
// administrator may change another user's activities.
bool ApplyActivityEdits(WebReportsDataContext& context, const WebReportsUser& user, URLParameters& parameters,
                        const std::vector<std::int32_t>& numbers, std::string& error);
