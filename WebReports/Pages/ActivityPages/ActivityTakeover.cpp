/*
 * Guards the save of one user's activity by another and leaves a trace of it for the user who lost
 * it. The owner found in the store drives the flow: an empty owner means there is nothing to
 * confirm, any other name goes into the form and has to come back with the tick. A save that
 * passes writes the former owner and the time into the saved activity's own options. The former
 * owner's list is later built from those two options alone, so their names have to match between
 * writing and reading.
 */
#include "WebReports/Pages/ActivityPages/ActivityTakeover.h"

#include <initializer_list>
#include <string_view>

#include "Sharewell/Format/FormatString.h"
#include "Sharewell/Format/LocalizedTexts.h"
#include "Sharewell/Pipeline/UTF8Text.h"
#include "Sharewell/Time/Clock.h"
#include "WebReports/Base/Request/URLParameters.h"
#include "WebReports/Base/Text/DateTimeTexts.h"
#include "WebReports/Data/Context/WebReportsDataContext.h"
#include "WebReports/Data/Db/VNTReporting/ScheduledActivityStore.h"
#include "WebReports/Data/Db/VNTReporting/WebReportsODBCDatabase.h"
#include "WebReports/Data/ScheduledActivities/ScheduledActivity.h"
#include "WebReports/Data/Users/WebReportsUser.h"
#include "WebReports/Pages/ActivityRuns/ActivityNames.h"
#include "WebReports/Web/Html/WebReportsHTML.h"

namespace {

constexpr char kTakenFromOption[] = "TakenOverFrom";
constexpr char kTakenTimeOption[] = "TakenOverTime";

// A translated sentence of page texts in the order its fields first appear.
std::string Sentence(const char* message, std::initializer_list<std::string_view> arguments) {
    FormatString format(message);
    for (const std::string_view argument : arguments) format.BindArgument(ToUTF8Text(ConstData(argument)));
    return FormatToText(format);
}

// The addresses the form mails to, "" when it mails nothing.
std::string MailedAddresses(const URLParameters& form) {
    // Addresses left in the form while mailing is off are ignored, so the notice does not announce
    // mail that would not be sent.
    if (!form.GetBoolOrDefault("ScheduleEmail", false)) return std::string();
    return form.GetValueOrEmpty("EmailText");
}

}  // namespace

std::string OtherOwnerOfActivity(ScheduledActivityStore& store, const WebReportsUser& user, std::int32_t number) {
    // The number is tested before the store is asked, and the activity is fetched only once the
    // store is known to hold it.
    if (number < 0 || !store.HasActivity(number)) return std::string();
    const std::string owner = store.GetActivity(number).GetUsername();
    return owner == user.GetName() ? std::string() : owner;
}

void WriteTakeOverNotice(WebReportsHTML& writer, const WebReportsUser& user, const std::string& owner,
                         const URLParameters& form) {
    const std::string addresses = MailedAddresses(form);
    // A field that occurs again takes no second argument: the first text has three placeholders,
    // {owner}, {user} and {owner}, but binds two values.
    const std::string notice =
        addresses.empty()
            ? Sentence(
                  "This scheduled activity is {owner}'s. Saved by you, it becomes yours ({user}): it then runs "
                  "with your rights and shows what you may see. Unless you take it over below, saving changes "
                  "nothing; once you do, {owner}'s list of scheduled activities says that it went to you.",
                  {owner, user.GetName()})
            : Sentence(
                  "This scheduled activity is {owner}'s. Saved by you, it becomes yours ({user}): it then runs "
                  "with your rights and mails what you may see to {addresses}. Unless you take it over below, "
                  "saving changes nothing; once you do, {owner}'s list of scheduled activities says that it "
                  "went to you.",
                  {owner, user.GetName(), addresses});
    // The sentence carries user names and addresses typed into the form, so it is escaped as a
    // whole after they are filled in.
    writer.WriteWarningBox(writer.Escaped(notice));
    writer.WriteCheckbox(Sentence("Take this activity over from {owner}: it becomes mine", {owner}), kTakeOverParameter,
                         "1", "TakeOverActivityID", form.GetBoolOrDefault(kTakeOverParameter, false));
    // Posted back with the tick, this shows whose activity the user agreed to take.
    writer.WriteHiddenInput(kTakenOwnerParameter, owner);
    writer.WriteLineBreak();
}

std::string CheckTakeOverConfirmed(URLParameters& parameters, const std::string& owner) {
    // Both parameters are taken before the owner is looked at, so they leave the parameters even
    // when there is nothing to confirm.
    const bool confirmed = parameters.TakeBoolOrDefault(kTakeOverParameter, false);
    const std::string confirmedFor = parameters.TakeValueOrEmpty(kTakenOwnerParameter);
    // A tick given for user A does not count if the activity belongs to user B by the time of the
    // save: the names differ and the sentence is returned.
    if (owner.empty() || (confirmed && confirmedFor == owner)) return std::string();
    return Sentence(
        "Nothing was saved: this scheduled activity is {owner}'s, and saved by you it becomes yours. Tick \"Take "
        "this activity over\" to save it as yours.",
        {owner});
}

void RecordTakeOver(const ScheduledActivity& stored, const std::string& takenFrom, ScheduledActivity& saved) {
    if (!takenFrom.empty()) {
        // Only the latest take-over is kept. When B takes an activity from A and C then takes it
        // from B, the option names B, and A's list no longer mentions it.
        saved.SetOption(kTakenFromOption, takenFrom);
        saved.SetIntOption(kTakenTimeOption, static_cast<std::int32_t>(CurrentTimeInSeconds()));
        return;
    }
    const std::string earlier = stored.GetOption(kTakenFromOption);
    // The creators are compared, so `saved` must already carry its creator when this is called. An
    // earlier record is not passed on to a different creator.
    if (earlier.empty() || stored.GetUsername() != saved.GetUsername()) return;
    saved.SetOption(kTakenFromOption, earlier);
    // The time is copied as stored, so later saves do not move the moment of the take-over.
    saved.SetOption(kTakenTimeOption, stored.GetOption(kTakenTimeOption));
}

void WriteActivitiesTakenOver(WebReportsHTML& writer, WebReportsDataContext& context, const WebReportsUser& user) {
    ScheduledActivityStore& store = context.GetReportingDatabase().GetScheduledActivityStore();
    for (const ScheduledActivity& activity : store.EnumerateActivities("", false)) {
        // The record alone is not enough: the notice appears only while someone else is the
        // activity's creator.
        if (activity.GetOption(kTakenFromOption) != user.GetName() || activity.GetUsername() == user.GetName())
            continue;
        // Named as the user may see it: the report or action it runs may be
        // one the user may not open.
        writer.WriteWarningBox(writer.Escaped(
            Sentence("Your scheduled activity {number} ({name}) went to {creator} on {time}: it is no longer yours, "
                     "and it runs with {creator}'s rights.",
                     {std::to_string(activity.GetID()), GetActivityName(context, user, activity),
                      activity.GetUsername(), FormatLongLocalDateTime(activity.GetIntOption(kTakenTimeOption))})));
        writer.WriteLineBreak();
    }
}
