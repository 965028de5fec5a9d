/*
 * Keeps a map of scheduled activities in step with their three tables and decides when one is to
 * run. Nearly all public methods take lock_, fill the map through LoadOnDemand on first use, and
 * then work on the map and the rows together. Where both locks are needed, lock_ comes before the
 * database's lock; keep that order, or two threads can block each other. IsActivityDue is the
 * central path: AdvanceIfDue uses up a timed attempt in the database, then CheckRelevanceTrigger
 * may still refuse the run. Changes to attempts, to the disabled state or to the set of activities
 * raise changed_, which makes GetNextDueTime work out its cached result again.
 */
#include "WebReports/Data/Db/VNTReporting/ScheduledActivityStore.h"

#include <atomic>

#include "Database/Interface/ODBCBinding.h"
#include "Database/Interface/ODBCStatement.h"
#include "Database/Interface/ODBCTransaction.h"
#include "Sharewell/Base/TextCompare.h"
#include "Sharewell/Base/TextURL.h"
#include "WebReports/Base/Text/DateTimeTexts.h"
#include "WebReports/Data/Db/VNTReporting/ReportingStatement.h"
#include "WebReports/Data/Db/VNTReporting/WebReportsODBCDatabase.h"

namespace {

// Atomic because it belongs to the whole process and can be set on one thread while a store on
// another reads it; lock_ covers a single store and would not protect it.
std::atomic<ActivityRelevanceEvaluator> installedEvaluator{nullptr};

// Runs a statement once per number (the deletes and updates of a list).
void ForEachNumber(WebReportsODBCDatabase& database, const std::string& sql, const std::vector<std::int32_t>& numbers,
                   std::optional<std::int32_t> first = std::nullopt) {
    for (std::int32_t number : numbers) {
        ReportingStatement s(database, sql);
        if (first) s.parameters.Integer(*first);
        s.parameters.Integer(number);
        s.Execute();
    }
}

// The characters left as they are in stored answers. A line break is not among them and gets
// encoded, so an answer can never be mistaken for two lines.
const CharacterSet& AnswerCharacters() {
    static const CharacterSet keep = CharacterSet(AlphanumericCharacterSet()).Add("_ -");
    return keep;
}

}  // namespace

void SetActivityRelevanceEvaluator(ActivityRelevanceEvaluator evaluator) { installedEvaluator = evaluator; }

// Ends each answer with a line break, the last one too, which ParseAnswers depends on. The set {"a
// b", "x/y"} becomes "a b\nx%2fy\n". No answers give an empty text, while one empty answer gives
// "\n", so the two stay distinct.
std::string ScheduledActivityStore::FormatAnswers(const std::set<std::string>& answers) {
    std::string text;
    for (const std::string& answer : answers) text += URLEncodeToString(ConstData(answer), AnswerCharacters()) + "\n";
    return text;
}

std::set<std::string> ScheduledActivityStore::ParseAnswers(std::string_view text) {
    std::set<std::string> answers;
    std::size_t start = 0;
    // Takes only text closed by a line break: "a\nb\nleft over" gives "a" and "b", and the rest is
    // dropped. The line is cut before it is decoded, so an encoded break inside an answer does not
    // split it.
    for (std::size_t end = text.find('\n'); end != std::string_view::npos; end = text.find('\n', start)) {
        answers.insert(URLDecodeToString(ConstData(text.substr(start, end - start))));
        start = end + 1;
    }
    return answers;
}

// ---- Statements ----

void ScheduledActivityStore::Load() {
    std::lock_guard lock(database_.GetLock());
    {
        ReportingStatement s(
            database_,
            "select ScheduledID, Username, Type, Options, ScheduleInterval, StartTime, EndTime, NextAttempt, "
            "IsDisabled, TypeParameters from SCHEDULED_ACTIVITY");
        s.Execute();
        ODBCColumnReader columns(s.statement);
        while (columns.Fetch()) {
            // The reader hands out columns one after another, so these reads must follow the order
            // of the select list exactly.
            const std::int32_t id = columns.Integer();
            std::string user = FromDatabaseText(columns.Text());
            const std::int32_t type = columns.Integer();
            const std::int32_t options = columns.Integer();
            const std::int32_t interval = columns.Integer();
            const std::int32_t start = columns.Integer();
            const std::int32_t end = columns.Integer();
            const std::int32_t next = columns.Integer();
            const bool disabled = columns.Integer() != 0;
            std::string parameters = FromDatabaseText(columns.Text());
            ScheduledActivity activity(std::move(user), type, std::move(parameters), start, end, disabled);
            activity.SetScheduleInterval(interval);
            // The constructor derives a first attempt from the start time. The stored one has to
            // replace it, or an activity that has already run would be due again after a restart.
            activity.SetNextAttempt(next);
            activity.SetID(id);
            // The Options column holds the output bits. The named options are in a table of their
            // own, read below.
            activity.SetOutputBits(options);
            activities_[id] = std::move(activity);
        }
    }
    for (auto& [id, activity] : activities_) {
        {
            ReportingStatement s(
                database_, "select OptionName, OptionValue from SCHEDULED_ACTIVITY_OPTIONS where ScheduledID = ?");
            s.parameters.Integer(id);
            s.Execute();
            ODBCColumnReader columns(s.statement);
            while (columns.Fetch()) {
                // Read in a statement of its own because C++ does not fix the order in which call
                // arguments are evaluated; with both reads inside the call, name and value could
                // be swapped.
                const std::string name = FromDatabaseText(columns.Text());
                activity.SetOption(name, FromDatabaseText(columns.Text()));
            }
        }
        // The relevance switch is itself one of the named options, so this test works only after
        // they have been loaded.
        if (!activity.IsRelevanceOn()) continue;
        ReportingStatement s(database_,
                             "select LastAnswers from SCHEDULED_ACTIVITY_RELEVANCE_ANSWERS where ScheduledID = ?");
        s.parameters.Integer(id);
        s.Execute();
        ODBCColumnReader columns(s.statement);
        std::set<std::string> answers;
        while (columns.Fetch()) {
            const std::set<std::string> more = ParseAnswers(FromDatabaseText(columns.Text()));
            // Answers spread over several rows are merged into one set.
            answers.insert(more.begin(), more.end());
        }
        activity.SetLastAnswers(std::move(answers));
    }
}

// Writes the named options and the activity's own row, but not the last answers, which
// SaveRelevanceAnswers handles. The caller must have set the ID, hold the database lock and have a
// transaction open, so that no activity is stored with half its options.
void ScheduledActivityStore::Insert(const ScheduledActivity& activity) {
    for (const auto& [name, value] : activity.GetOptions()) {
        ReportingStatement s(
            database_,
            "insert into SCHEDULED_ACTIVITY_OPTIONS( ScheduledID, OptionName, OptionValue ) values( ?, ?, ? )");
        s.parameters.Integer(activity.GetID());
        s.parameters.Text(ToDatabaseText(name));
        s.parameters.LongText(ToDatabaseText(value));
        s.Execute();
    }
    ReportingStatement s(
        database_,
        "insert into SCHEDULED_ACTIVITY( ScheduledID, Username, Type, Options, ScheduleInterval, StartTime, "
        "EndTime, NextAttempt, IsDisabled, TypeParameters ) values( ?, ?, ?, ?, ?, ?, ?, ?, ?, ? )");
    s.parameters.Integer(activity.GetID());
    s.parameters.Text(ToDatabaseText(activity.GetUsername()));
    s.parameters.Integer(activity.GetType());
    s.parameters.Integer(activity.GetOutputBits());
    s.parameters.Integer(activity.GetScheduleInterval());
    s.parameters.Integer(activity.GetStartTime());
    s.parameters.Integer(activity.GetEndTime());
    s.parameters.Integer(activity.GetNextAttempt());
    s.parameters.Integer(activity.IsDisabled() ? 1 : 0);
    s.parameters.LongText(ToDatabaseText(activity.GetTypeParameters()));
    s.Execute();
}

// Clears all three tables, so no options or answers remain for a number that is gone. Lock and
// transaction are again up to the caller.
void ScheduledActivityStore::DeleteRows(const std::vector<std::int32_t>& numbers) {
    ForEachNumber(database_, "delete from SCHEDULED_ACTIVITY where ScheduledID = ?", numbers);
    ForEachNumber(database_, "delete from SCHEDULED_ACTIVITY_OPTIONS where ScheduledID = ?", numbers);
    ForEachNumber(database_, "delete from SCHEDULED_ACTIVITY_RELEVANCE_ANSWERS where ScheduledID = ?", numbers);
}

// Writes without looking at the stored attempt, unlike TakeAttempt, so it does not notice when
// another server has moved it.
void ScheduledActivityStore::SaveNextAttempt(std::int32_t number, std::int32_t nextAttempt) {
    std::lock_guard lock(database_.GetLock());
    ForEachNumber(database_, "update SCHEDULED_ACTIVITY set NextAttempt = ? where ScheduledID = ?", {number},
                  nextAttempt);
}

bool ScheduledActivityStore::TakeAttempt(std::int32_t number, std::int32_t attempt, std::int32_t nextAttempt) {
    std::lock_guard lock(database_.GetLock());
    // Comparing and setting in one statement lets the database decide between two servers: the
    // second finds the old attempt gone, changes no row and gets false. The placeholders come in
    // another order than the parameters of this method.
    ReportingStatement s(database_,
                         "update SCHEDULED_ACTIVITY set NextAttempt = ? where ScheduledID = ? and NextAttempt = ?");
    s.parameters.Integer(nextAttempt);
    s.parameters.Integer(number);
    s.parameters.Integer(attempt);
    s.Execute();
    return s.statement.GetRowCount() == 1;
}

std::int32_t ScheduledActivityStore::ReadNextAttempt(std::int32_t number) {
    std::lock_guard lock(database_.GetLock());
    ReportingStatement s(database_, "select NextAttempt from SCHEDULED_ACTIVITY where ScheduledID = ?");
    s.parameters.Integer(number);
    s.Execute();
    ODBCColumnReader columns(s.statement);
    // A missing row reads as 0, the value for no timed attempt.
    return columns.Fetch() ? columns.Integer() : 0;
}

void ScheduledActivityStore::SaveDisabled(bool disabled, const std::vector<std::int32_t>& numbers) {
    std::lock_guard lock(database_.GetLock());
    ODBCTransaction transaction(database_.GetHandle());
    ForEachNumber(database_, "update SCHEDULED_ACTIVITY set IsDisabled = ? where ScheduledID = ?", numbers,
                  disabled ? 1 : 0);
    transaction.Commit();
}

void ScheduledActivityStore::SaveRelevanceAnswers(std::int32_t number, const std::set<std::string>& answers) {
    std::lock_guard lock(database_.GetLock());
    ODBCTransaction transaction(database_.GetHandle());
    // Deleting first keeps a single row per activity. The transaction covers both steps, so a
    // failed insert does not cost the old answers.
    ForEachNumber(database_, "delete from SCHEDULED_ACTIVITY_RELEVANCE_ANSWERS where ScheduledID = ?", {number});
    ReportingStatement s(database_,
                         "insert into SCHEDULED_ACTIVITY_RELEVANCE_ANSWERS( ScheduledID, LastAnswers ) values( ?, ? )");
    s.parameters.Integer(number);
    s.parameters.LongText(ToDatabaseText(FormatAnswers(answers)));
    s.Execute();
    transaction.Commit();
}

// ---- The store ----

void ScheduledActivityStore::LoadOnDemand() {
    // While the database is not connected, loaded_ stays false and the next call tries again. It
    // is also set only after Load returns, so a load that throws is repeated.
    if (loaded_ || !database_.IsConnected()) return;
    Load();
    loaded_ = true;
    changed_ = true;
}

// The reference points into the map, so it is good only while lock_ is held and the entry is not
// erased.
ScheduledActivity& ScheduledActivityStore::FindActivity(std::int32_t number) {
    const auto found = activities_.find(number);
    if (found == activities_.end()) throw NoSuchScheduledActivity();
    return found->second;
}

// Finds the first time on the activity's own grid that is not before `now`. The result 0 means no
// further attempt: there is no interval, or the next time lies past the end. An end time of 0
// means no end, and a next time equal to the end is still allowed.
std::int32_t ScheduledActivityStore::ComputeNextAttempt(const ScheduledActivity& activity, std::int64_t now) {
    const std::int32_t interval = activity.GetScheduleInterval();
    if (interval <= 0) return 0;
    std::int64_t next = activity.GetNextAttempt();
    // Rounds the number of missed intervals up, so a long pause leads to one run and not to one
    // for each missed time. At 145 seconds late with interval 60, (145 + 59) / 60 is 3, and the
    // next attempt is 180 seconds after the old one, 35 from now.
    if (next < now) next += ((now - next + interval - 1) / interval) * interval;
    if (activity.GetEndTime() != 0 && activity.GetEndTime() < next) return 0;
    return static_cast<std::int32_t>(next);
}

bool ScheduledActivityStore::AdvanceIfDue(ScheduledActivity& activity) {
    if (activity.GetNextAttempt() <= 0) return false;
    const std::int64_t now = CurrentTimeInSeconds();
    // An attempt falling exactly on the current second is not due yet; it is from the next second
    // on.
    if (activity.GetNextAttempt() >= now) return false;
    const std::int32_t next = ComputeNextAttempt(activity, now);
    // Set ahead of the outcome because the attempt in memory changes either way, to the computed
    // one or to the one read back.
    changed_ = true;
    // The attempt is used up in the database before the run, and only when
    // the row still holds the attempt this store read: a second server on
    // the same reporting database that took it first, or a restart after the
    // attempt was recorded, never runs it again.
    if (!TakeAttempt(activity.GetID(), activity.GetNextAttempt(), next)) {
        // Takes over what the other server recorded, so that this store waits for the new time. If
        // the row is gone this gives 0, and the activity has no timed attempt here any more.
        activity.SetNextAttempt(ReadNextAttempt(activity.GetID()));
        return false;
    }
    activity.SetNextAttempt(next);
    return true;
}

// Compares the current answers with the last ones and applies the activity's run setting. A
// missing evaluator or a failed evaluation returns before anything is saved, so a failure in
// between does not count as a change of answers.
bool ScheduledActivityStore::CheckRelevanceTrigger(WebReportsDataContext& context, ScheduledActivity& activity) {
    if (!activity.IsRelevanceOn()) return false;
    // Loaded once, so the null check and the call see the same pointer even if another thread
    // replaces it meanwhile.
    const ActivityRelevanceEvaluator evaluator = installedEvaluator.load();
    std::vector<std::string> returned;
    if (evaluator == nullptr || !evaluator(context, activity.GetRelevance(), returned)) return false;
    std::set<std::string> answers;
    // Cuts an answer at its first null character; without one, find gives npos and the whole
    // answer stays.
    for (const std::string& answer : returned) answers.insert(answer.substr(0, answer.find('\0')));
    const std::set<std::string>& last = activity.GetLastAnswers();
    bool changed = answers.size() != last.size();
    // With equal sizes, finding each answer in the old set proves the sets equal. The size test
    // above catches old answers that have disappeared, which this loop alone would miss.
    for (const std::string& answer : answers) changed = changed || last.count(answer) == 0;
    // Equal answers count once: the set, not the list, must hold one answer.
    const bool singleTrue = answers.size() == 1 && EqualsIgnoringCase(ConstData(*answers.begin()), ConstData("true"));
    bool due = false;
    // Setting 0 runs whenever the answer is a single true, 1 on any change, 2 when the answer has
    // just become a single true. Other values never run.
    switch (activity.GetRunWhenRelevance()) {
        case 0: due = singleTrue; break;
        case 1: due = changed; break;
        case 2: due = changed && singleTrue; break;
        default: break;
    }
    // Saved even when the activity does not run, because the next check has to compare with these
    // answers and not with older ones.
    if (changed) {
        activity.SetLastAnswers(answers);
        SaveRelevanceAnswers(activity.GetID(), answers);
    }
    return due;
}

Instant ScheduledActivityStore::GetNextDueTime() {
    std::lock_guard lock(lock_);
    LoadOnDemand();
    // The cached time is returned unless something changed. Without a connection changed_ stays
    // set, so the search is made up for later.
    if (database_.IsConnected() && changed_) {
        changed_ = false;
        std::int64_t earliest = 0;
        for (const auto& [id, activity] : activities_) {
            if (activity.IsDisabled() || activity.GetNextAttempt() <= 0) continue;
            if (earliest == 0 || activity.GetNextAttempt() < earliest) earliest = activity.GetNextAttempt();
        }
        nextDue_ = Instant(earliest * 1000000);
    }
    return nextDue_;
}

void ScheduledActivityStore::ClearEndedActivities() {
    std::lock_guard lock(lock_);
    LoadOnDemand();
    for (auto& [id, activity] : activities_) {
        // Skipping those already at 0 avoids writing the same rows again on each call.
        if (!activity.HasEnded() || activity.GetNextAttempt() == 0) continue;
        activity.SetNextAttempt(0);
        SaveNextAttempt(id, 0);
        changed_ = true;
    }
}

// Adds to `ids` without clearing it first.
void ScheduledActivityStore::GetActiveActivityIDs(std::set<std::int32_t>& ids) {
    std::lock_guard lock(lock_);
    LoadOnDemand();
    for (const auto& [id, activity] : activities_) {
        if (!activity.HasEnded() && !activity.IsDisabled()) ids.insert(id);
    }
}

std::vector<ScheduledActivity> ScheduledActivityStore::EnumerateActivities(std::string_view userName, bool onlyUser) {
    std::lock_guard lock(lock_);
    LoadOnDemand();
    std::vector<ScheduledActivity> list;
    for (const auto& [id, activity] : activities_) {
        // The user name is compared exactly, case included. The list holds copies, so callers can
        // use it after the lock is released.
        if (!onlyUser || activity.GetUsername() == userName) list.push_back(activity);
    }
    return list;
}

bool ScheduledActivityStore::HasActivity(std::int32_t number) {
    std::lock_guard lock(lock_);
    return activities_.count(number) != 0;
}

ScheduledActivity ScheduledActivityStore::GetActivity(std::int32_t number) {
    std::lock_guard lock(lock_);
    LoadOnDemand();
    return FindActivity(number);
}

bool ScheduledActivityStore::IsActivityDue(WebReportsDataContext& context, bool refreshHappened, std::int32_t number) {
    std::lock_guard lock(lock_);
    LoadOnDemand();
    ScheduledActivity& activity = FindActivity(number);
    bool due = activity.IsRunOnChange() ? refreshHappened : false;
    // A pending timed attempt overrides the refresh: while one lies ahead, a refresh does not
    // start the activity, even with IsRunOnChange.
    if (activity.GetNextAttempt() > 0) due = AdvanceIfDue(activity);
    // By now the attempt is used up, so a relevance condition that fails skips this time and does
    // not postpone it. The evaluation runs with lock_ held, and other threads wait for it.
    if (due && activity.IsRelevanceOn()) due = CheckRelevanceTrigger(context, activity);
    return due;
}

bool ScheduledActivityStore::GiveBackAttempt(std::int32_t number, std::int32_t usedAttempt, std::int32_t nextAttempt) {
    std::lock_guard lock(lock_);
    LoadOnDemand();
    const auto found = activities_.find(number);
    if (usedAttempt <= 0 || found == activities_.end()) return false;
    // The same exchange as in AdvanceIfDue, run backwards. With used attempt 1000 and next attempt
    // 4600, the row goes from 4600 to 1000; if it has moved on to 8200, nothing matches and the
    // result is false.
    if (!TakeAttempt(number, nextAttempt, usedAttempt)) return false;
    found->second.SetNextAttempt(usedAttempt);
    changed_ = true;
    return true;
}

void ScheduledActivityStore::AddActivity(ScheduledActivity& activity) {
    std::lock_guard lock(lock_);
    LoadOnDemand();
    std::lock_guard databaseLock(database_.GetLock());
    ODBCTransaction transaction(database_.GetHandle());
    activity.SetID(database_.TakeNextNumber("SCHEDULED_ACTIVITY"));
    Insert(activity);
    transaction.Commit();
    // The map changes only after the commit, so an insert that throws leaves it without an
    // activity the tables lack. UpdateActivity and DeleteActivities keep the same order.
    activities_[activity.GetID()] = activity;
    changed_ = true;
}

void ScheduledActivityStore::UpdateActivity(const ScheduledActivity& activity) {
    std::lock_guard lock(lock_);
    LoadOnDemand();
    if (activities_.count(activity.GetID()) == 0) throw ExceptionPL("No scheduled activity exists to update.");
    {
        std::lock_guard databaseLock(database_.GetLock());
        ODBCTransaction transaction(database_.GetHandle());
        // Replaces the rows as a whole, since the new version can have more, fewer or other
        // options than the stored one.
        DeleteRows({activity.GetID()});
        Insert(activity);
        transaction.Commit();
    }
    activities_[activity.GetID()] = activity;
    changed_ = true;
}

void ScheduledActivityStore::DeleteActivities(const std::vector<std::int32_t>& numbers) {
    std::lock_guard lock(lock_);
    LoadOnDemand();
    if (numbers.empty()) return;
    {
        std::lock_guard databaseLock(database_.GetLock());
        ODBCTransaction transaction(database_.GetHandle());
        DeleteRows(numbers);
        transaction.Commit();
    }
    // Unknown or repeated numbers do no harm: they match no row and erase nothing.
    for (std::int32_t number : numbers) activities_.erase(number);
    changed_ = true;
}

void ScheduledActivityStore::SetActivitiesDisabled(bool disabled, const std::vector<std::int32_t>& numbers) {
    if (numbers.empty()) return;
    std::lock_guard lock(lock_);
    LoadOnDemand();
    SaveDisabled(disabled, numbers);
    changed_ = true;
    for (std::int32_t number : numbers) {
        const auto found = activities_.find(number);
        if (found != activities_.end()) found->second.SetDisabled(disabled);
    }
}

// Collects the numbers under lock_ and releases it before disabling them. An activity deleted
// between the two steps matches no row and is passed over in the map.
void ScheduledActivityStore::DisableActivitiesOfStoredReport(std::string_view reportIdentifier) {
    std::vector<std::int32_t> numbers;
    {
        std::lock_guard lock(lock_);
        LoadOnDemand();
        for (const auto& [id, activity] : activities_) {
            if (activity.GetType() == ScheduledActivity::kStoredReport &&
                activity.GetTypeParameters() == reportIdentifier)
                numbers.push_back(id);
        }
    }
    SetActivitiesDisabled(true, numbers);
}
