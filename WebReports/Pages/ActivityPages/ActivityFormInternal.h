#pragma once
// The parts of ActivityForm that only its own file and its tests use; not for
// other production code.

#include "WebReports/Pages/ActivityPages/ActivityForm.h"

class ScheduledActivityStore;

// The e-mail text is rewritten as the accepted addresses when they pass.
std::string CheckActivityActions(bool email, bool archive, bool custom, const std::string& folder,
                                 std::string& emailText, std::vector<std::string>& addresses);

std::string CheckActivitySchedule(const std::string& runEvery, std::int32_t interval, std::int32_t start, bool endGiven,
                                  std::int32_t end);

// An activity's archive folder is its own: "Folder already exists." when
// another activity (of any user) archives into it, or when it is on disk and
// is not the folder the activity (number, -1 for a new one) had. Checked at
// every save, so that no edit turns an activity's folder into another's.
std::string CheckArchiveFolderIsOwn(ScheduledActivityStore& store, const std::string& folder, std::int32_t number);

std::string CheckArchiveSettings(bool archive, const std::string& folder, std::int32_t number, bool limit,
                                 const std::string& kind, std::int32_t timeCount, std::int32_t space,
                                 std::int32_t count);

std::string CheckCustomExecutable(const std::string& name);

// The count times the localized "Days", "Hours" or "Minutes" (compared
// exactly); 0 for another word, and for a product beyond 32 bits.
std::int32_t IntervalToSeconds(std::int32_t count, std::string_view unit);

// Not empty, none of \ / : * ? " < > |, no ".." and no space or tab first.
bool IsValidArchiveFolderName(std::string_view name);

// The five fields (month, day, year, hour, minute; -1 when absent) of a local
// time, taken out of the parameters, as seconds since 1970 UTC: 0 for a time
// that is not valid (or lies beyond what the record holds, 2038-01-19).
// False when all five were -1 (no time given).
bool ReadFormTime(URLParameters& parameters, std::string_view month, std::string_view day, std::string_view year,
                  std::string_view hour, std::string_view minute, std::int32_t& seconds);

// The largest of those units that divides the seconds; the outputs are left
// as the caller set them when none does.
void SecondsToInterval(std::int32_t seconds, std::int32_t& count, std::string& unit);
