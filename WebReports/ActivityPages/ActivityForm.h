#pragma once
// The activity form: the one set of request parameters by which an activity
// goes to the browser and comes back. Reading a posted create or single-edit
// form, its checks in a fixed order (the first failing check's message is
// the only one), storing it, and turning an activity back into the fields.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class ScheduledActivity;
class ScheduledActivityStore;
class URLParameters;
class WebReportsDataContext;
class WebReportsUser;

// The five fields (month, day, year, hour, minute; -1 when absent) of a local
// time, taken out of the parameters, as seconds since 1970 UTC: 0 for a time
// that is not valid (or lies beyond what the record holds, 2038-01-19).
// False when all five were -1 (no time given).
bool ReadFormTime(URLParameters& parameters, std::string_view month, std::string_view day, std::string_view year,
                  std::string_view hour, std::string_view minute, std::int32_t& seconds);

// The count times the localized "Days", "Hours" or "Minutes" (compared
// exactly); 0 for another word, and for a product beyond 32 bits.
std::int32_t IntervalToSeconds(std::int32_t count, std::string_view unit);
// The largest of those units that divides the seconds; the outputs are left
// as the caller set them when none does.
void SecondsToInterval(std::int32_t seconds, std::int32_t& count, std::string& unit);

// Not empty, none of \ / : * ? " < > |, no ".." and no space or tab first.
bool IsValidArchiveFolderName(std::string_view name);
// A folder of that name lies directly below the archive root.
bool ArchiveFolderExists(std::string_view name);

std::string CheckArchiveSettings(bool archive, const std::string& folder, std::int32_t number, bool limit,
                                 const std::string& kind, std::int32_t timeCount, std::int32_t space,
                                 std::int32_t count);
// An activity's archive folder is its own: "Folder already exists." when
// another activity (of any user) archives into it, or when it is on disk and
// is not the folder the activity (number, -1 for a new one) had. Checked at
// every save, so that no edit turns an activity's folder into another's.
std::string CheckArchiveFolderIsOwn(ScheduledActivityStore& store, const std::string& folder, std::int32_t number);
// "E-mail headers cannot hold line breaks." for a sender or subject that
// would add a header line to the activity's mails; "" otherwise.
std::string CheckActivityMailHeaders(const std::string& sender, const std::string& subject);
// The e-mail text is rewritten as the accepted addresses when they pass.
std::string CheckActivityActions(bool email, bool archive, bool custom, const std::string& folder,
                                 std::string& emailText, std::vector<std::string>& addresses);
std::string CheckActivitySchedule(const std::string& runEvery, std::int32_t interval, std::int32_t start, bool endGiven,
                                  std::int32_t end);
std::string CheckCustomExecutable(const std::string& name);

// Reads, checks and stores the create (number -1) or single-edit form; every
// field it reads is taken out of the parameters. False with the message when
// a check failed (nothing is stored); true otherwise. Editing another user's
// activity is refused to anyone but an administrator.
bool SaveActivityFromForm(WebReportsDataContext& context, const WebReportsUser& user, URLParameters& parameters,
                          std::int32_t number, std::string& error);

// Adds the fields that describe the activity.
void FillFormFromActivity(const ScheduledActivity& activity, URLParameters& parameters);

// The edit-several form: the parts whose edit check box is set, applied to
// each listed activity, each written back only when it changed. False with
// the message when a check failed (nothing is changed). Only an
// administrator may change another user's activities.
bool ApplyActivityEdits(WebReportsDataContext& context, const WebReportsUser& user, URLParameters& parameters,
                        const std::vector<std::int32_t>& numbers, std::string& error);
