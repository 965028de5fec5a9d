#pragma once
// An administrator's save of another user's activity. The saving user
// becomes an activity's creator, and a run acts as its creator and mails
// what the creator sees to the addresses the activity names: such a save
// would hand the other user's addresses the administrator's view unseen.
// So the editor says so before the save, the save takes the activity over
// only when the administrator confirms it (otherwise nothing is stored),
// and the list of the user it was taken from says where it went.

#include <cstdint>
#include <string>

class ScheduledActivity;
class ScheduledActivityStore;
class URLParameters;
class WebReportsDataContext;
class WebReportsHTML;
class WebReportsUser;

// The form's confirmation: "1" takes the activity over.
inline constexpr char kTakeOverParameter[] = "TakeOverActivity";
// The creator the confirmation was given for, carried by the form.
inline constexpr char kTakenOwnerParameter[] = "ActivityOwner";

// The creator of the stored activity `number` when it is not the user (an
// administrator editing another user's activity); "" for an own activity,
// a new one (-1) and a number the store does not hold.
std::string OtherOwnerOfActivity(ScheduledActivityStore& store, const WebReportsUser& user, std::int32_t number);

// Inside the editor's form: what saving does to the other user's activity
// (it becomes the user's, runs with the user's rights and mails the user's
// view to the addresses the form names), the check box that confirms it
// and the owner it confirms for.
void WriteTakeOverNotice(WebReportsHTML& writer, const WebReportsUser& user, const std::string& owner,
                         const URLParameters& form);

// "" when the posted form confirms taking over the activity of `owner` (its
// box ticked, for that owner), else the sentence the editor shows; both
// parameters are taken out.
std::string CheckTakeOverConfirmed(URLParameters& parameters, const std::string& owner);

// What the saved activity keeps of the stored one's record of a take-over:
// the user it was taken from and when ("TakenOverFrom", "TakenOverTime"),
// set anew when this save takes it from `takenFrom` (not empty), kept through
// its new creator's later saves, so that the list of the user it was taken
// from goes on saying where it went.
void RecordTakeOver(const ScheduledActivity& stored, const std::string& takenFrom, ScheduledActivity& saved);

// On the activity list of a user: each activity taken from the user by
// another, with its new creator and the time.
void WriteActivitiesTakenOver(WebReportsHTML& writer, WebReportsDataContext& context, const WebReportsUser& user);
