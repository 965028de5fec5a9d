/*
 * Gives the stores of one database session a common cursor form, so that a walk can start, seek,
 * compare and filter in the same way whatever it lists. Begin or Seek must come first: they point
 * the cursor at the session's collection, pick the database's visible set where the cursor uses
 * one, and place the position. A seek that finds nothing leaves the position at the end. The
 * visibility checks read the item at the current position, mostly without testing for the end
 * themselves. Most cursors borrow pointers into the session's stores, so the session must outlive
 * their use; the property result cursor walks a set of computers of its own.
 */
#include "WebReports/Data/StoreWalks/StoreCursors.h"

#include <algorithm>

#include "WebReports/Data/Sessions/WebReportsSession.h"

namespace {

// A database's shared set of a map of them, or null.
template <typename Sets>
const typename Sets::mapped_type::element_type* FindSet(const Sets& sets, std::int32_t databaseID) {
    // Null covers both a database without an entry and an entry that holds no set. The cursors
    // differ in what they make of it: most then show nothing, while the action cursor skips its
    // Patchel check.
    const auto found = sets.find(databaseID);
    return found == sets.end() ? nullptr : found->second.get();
}

template <typename Cursor>
const Cursor& SameClass(const webreports_iterator_interface<typename Cursor::Item, typename Cursor::Key>& other) {
    // The cast is unchecked, so both sides of a comparison must be cursors of the same class.
    return static_cast<const Cursor&>(other);
}

}  // namespace

// Any mode other than include and exclude accepts every name. Including {"A"} accepts "A" alone,
// excluding {"A"} accepts all but "A", and an include with no values accepts nothing.
bool SitePartAccepts(const ValueSetCondition& sites, const std::string& name) {
    if (sites.mode == kFilterInclude) return sites.values.count(name) != 0;
    if (sites.mode == kFilterExclude) return sites.values.count(name) == 0;
    return true;
}

// ---- Patchels ----

void patchel_iterator_interface::Bind(std::int32_t databaseID, WebReportsSession& session) {
    store_ = &session.GetPatchelStore();
    ids_ = &store_->GetAllIDs();
    // The set is chosen again at each bind because visible_ holds one per database.
    set_ = FindSet(visible_, databaseID);
}

void patchel_iterator_interface::Begin(WebReportsDataContext&, std::int32_t databaseID, WebReportsSession& session,
                                       const VNTPatchelID&) {
    Bind(databaseID, session);
    current_ = ids_->begin();
}

void patchel_iterator_interface::Seek(WebReportsDataContext&, std::int32_t databaseID, WebReportsSession& session,
                                      const VNTPatchelID& key) {
    Bind(databaseID, session);
    // An ID this database lacks gives the end position, not the nearest neighbour.
    current_ = ids_->find(key);
}

bool patchel_iterator_interface::Equals(const webreports_iterator_interface& other) const {
    const auto& cursor = SameClass<patchel_iterator_interface>(other);
    // The collections are compared first because iterators of different containers must not be
    // compared. Two ends are equal without a look at current_, and positions are compared only
    // when both cursors are inside.
    return ids_ == cursor.ids_ && (AtEnd() ? cursor.AtEnd() : !cursor.AtEnd() && current_ == cursor.current_);
}

bool patchel_iterator_interface::IsVisibleToUser(WebReportsDataContext&, std::int32_t, WebReportsSession&,
                                                 const VNTPatchelID&) {
    // A database without a set shows no Patchels at all.
    return set_ != nullptr && set_->count(*current_) != 0;
}

const VNTPatchel& patchel_iterator_interface::Current() const { return store_->GetPatchel(*current_); }

// This is the store's own flag for the Patchel, independent of the user's set tested above.
bool patchel_iterator_interface::CurrentFlags() const { return store_->IsVisible(*current_); }

// ---- Computers ----

void computer_iterator_interface::Bind(std::int32_t databaseID, WebReportsSession& session) {
    ids_ = &session.GetComputerStore().GetComputerIDs();
    set_ = FindSet(visible_, databaseID);
    // visibleNext_ is a second position, in the sorted visible set, that follows current_ through
    // the computers. It is left alone without a set, and IsVisibleToUser returns before reading it
    // in that case.
    if (set_ != nullptr) visibleNext_ = set_->begin();
}

void computer_iterator_interface::Begin(WebReportsDataContext&, std::int32_t databaseID, WebReportsSession& session,
                                        const ComputerID&) {
    Bind(databaseID, session);
    current_ = ids_->begin();
}

void computer_iterator_interface::Seek(WebReportsDataContext&, std::int32_t databaseID, WebReportsSession& session,
                                       const ComputerID& key) {
    Bind(databaseID, session);
    current_ = ids_->find(key);
    // Starts at the first visible computer not below the key, which saves stepping over all the
    // smaller ones. For a set of {3, 7, 9} and key 5 it starts at 7.
    if (set_ != nullptr) visibleNext_ = std::lower_bound(set_->begin(), set_->end(), key);
}

bool computer_iterator_interface::Equals(const webreports_iterator_interface& other) const {
    const auto& cursor = SameClass<computer_iterator_interface>(other);
    return ids_ == cursor.ids_ && (AtEnd() ? cursor.AtEnd() : !cursor.AtEnd() && current_ == cursor.current_);
}

bool computer_iterator_interface::IsVisibleToUser(WebReportsDataContext&, std::int32_t, WebReportsSession&,
                                                  const ComputerID&) {
    if (set_ == nullptr) return false;
    // Both sequences ascend, so visibleNext_ only moves forward and a whole walk passes over the
    // set once. With a set of {3, 7, 9} and computers 3, 5, 7: 3 matches, 5 moves visibleNext_ to
    // 7 and is hidden, 7 matches. Asking again at the same position gives the same answer, but
    // stepping back needs a new Begin or Seek.
    const ComputerID computer = *current_;
    while (visibleNext_ != set_->end() && *visibleNext_ < computer) ++visibleNext_;
    return visibleNext_ != set_->end() && *visibleNext_ == computer;
}

// ---- Actions ----

void action_cursor_base::Bind(std::int32_t databaseID, WebReportsSession& session) {
    const ActionStore& store = session.GetActionStore();
    ids_ = allActions_ ? &store.GetAllActionIDs() : &store.GetTopLevelActionIDs();
    // The set holds Patchel IDs, not action IDs: an action is shown or hidden by the Patchel it
    // came from.
    set_ = FindSet(visible_, databaseID);
}

void action_cursor_base::Begin(WebReportsDataContext&, std::int32_t databaseID, WebReportsSession& session,
                               const ActionID&) {
    Bind(databaseID, session);
    current_ = ids_->begin();
}

void action_cursor_base::Seek(WebReportsDataContext&, std::int32_t databaseID, WebReportsSession& session,
                              const ActionID& key) {
    Bind(databaseID, session);
    current_ = ids_->find(key);
}

bool action_cursor_base::Equals(const webreports_iterator_interface& other) const {
    const auto& cursor = static_cast<const action_cursor_base&>(other);
    return ids_ == cursor.ids_ && (AtEnd() ? cursor.AtEnd() : !cursor.AtEnd() && current_ == cursor.current_);
}

bool action_cursor_base::IsVisibleToUser(WebReportsDataContext& context, std::int32_t databaseID,
                                         WebReportsSession& session, const ActionID&) {
    const ActionStore& store = session.GetActionStore();
    // An ID can be listed without its action being in the store; such an entry is hidden before
    // GetAction is asked for it.
    if (!store.HasAction(*current_)) return false;
    const Action& action = store.GetAction(*current_);
    const VNTPatchelID source = action.GetPatchelID(store.GetContext().sites);
    // Both parts are needed: an action that names a source whose site does not resolve to a
    // positive ID in this database is handled like one without a source.
    const bool fromPatchel = action.HasSourcePatchelID() && source.Site > 0;
    std::string siteName;
    if (fromPatchel) {
        VNTSiteStore& sites = session.GetSiteStore();
        // A site the session does not know still gets a name, so the site filters can include or
        // exclude it like any other. Action sites carry the database name to keep those of several
        // databases apart.
        siteName = !sites.HasSite(source.Site) ? std::string("<Unknown Source>")
                   : sites.GetSite(source.Site).IsActionSite()
                       ? "ActionSite (" + context.GetDatabaseName(databaseID) + ")"
                       : sites.GetSite(source.Site).Name;
    } else {
        // An action without a usable source counts as belonging to the action site of its
        // database, under the same text as above.
        siteName = "ActionSite (" + context.GetDatabaseName(databaseID) + ")";
    }
    // The report's own filter and the restriction filter must both accept the site name.
    if (!SitePartAccepts(context.GetReportFilter().GetSites(), siteName)) return false;
    if (!SitePartAccepts(context.GetRestrictionFilter().GetSites(), siteName)) return false;
    if (fromPatchel) {
        // A source Patchel hides its action only if there is a set, the set lacks the Patchel and
        // the session holds it. An action whose source is no longer in the Patchel store therefore
        // stays visible.
        if (set_ != nullptr && set_->count(source) == 0 && session.GetPatchelStore().HasPatchel(source)) return false;
    } else if (context.GetReportFilter().GetPatchels().HasIncludeCondition() ||
               context.GetRestrictionFilter().GetPatchels().HasIncludeCondition()) {
        // An include condition asks for particular Patchels, and an action without a source can
        // match none of them, so a condition in either filter hides it.
        return false;
    }
    // Filled once every test has passed, with a pointer to the store's own action. Begin and Seek
    // do not set it, so after them it describes the current action only when this check has
    // returned true.
    item_ = {*current_, &action};
    return true;
}

// ---- Action results ----

void action_result_iterator_interface::Bind(std::int32_t databaseID, WebReportsSession& session, ActionID action) {
    store_ = &session.GetActionResultStore();
    action_ = action;
    set_ = FindSet(visible_, databaseID);
    // Null stands for an action this session does not list as well as for one without results.
    // Both are tested before GetResultsOfAction is called.
    results_ = session.GetActionStore().GetAllActionIDs().count(action) != 0 && store_->HasResultsOfAction(action)
                   ? &store_->GetResultsOfAction(action)
                   : nullptr;
}

void action_result_iterator_interface::Load() {
    // At the end there is no element to read, so item_ keeps its former value. This also covers a
    // null results_, where Begin and Seek leave current_ unset.
    if (!AtEnd()) item_ = {current_->first, current_->second};
}

void action_result_iterator_interface::Begin(WebReportsDataContext&, std::int32_t databaseID,
                                             WebReportsSession& session, const ComputerActionKey& key) {
    // A walk uses just the action half of the key; Seek needs the computer half too.
    Bind(databaseID, session, key.second);
    if (results_ != nullptr) current_ = results_->begin();
    Load();
}

void action_result_iterator_interface::Seek(WebReportsDataContext&, std::int32_t databaseID, WebReportsSession& session,
                                            const ComputerActionKey& key) {
    Bind(databaseID, session, key.second);
    if (results_ != nullptr) current_ = results_->find(key.first);
    Load();
}

void action_result_iterator_interface::Next() {
    // item_ is a separate copy of the position's pair, so each move must load it again.
    ++current_;
    Load();
}

bool action_result_iterator_interface::Equals(const webreports_iterator_interface& other) const {
    const auto& cursor = SameClass<action_result_iterator_interface>(other);
    return results_ == cursor.results_ && (AtEnd() ? cursor.AtEnd() : !cursor.AtEnd() && current_ == cursor.current_);
}

bool action_result_iterator_interface::IsVisibleToUser(WebReportsDataContext&, std::int32_t, WebReportsSession&,
                                                       const ComputerActionKey&) {
    // Being in the user's set is not enough: the computer must also be targeted by the action or
    // reporting on it.
    return set_ != nullptr && set_->count(current_->first) != 0 &&
           store_->IsComputerTargetedOrReporting(action_, current_->first);
}

// ---- Patchel result times ----

void patchel_result_iterator_interface::Bind(std::int32_t databaseID, WebReportsSession& session,
                                             const VNTPatchelID& patchel) {
    set_ = FindSet(visible_, databaseID);
    store_ = &session.GetPatchelResultTimeStore();
    const PatchelResultColumn* column = store_->FindColumn(patchel);
    // A Patchel without a column in this database gives null, which Begin and Seek take as nothing
    // to walk.
    results_ = column == nullptr ? nullptr : &column->GetResults();
}

void patchel_result_iterator_interface::Begin(WebReportsDataContext&, std::int32_t databaseID,
                                              WebReportsSession& session, const PatchelComputerKey& key) {
    Bind(databaseID, session, key.first);
    if (results_ != nullptr) current_ = results_->begin();
}

void patchel_result_iterator_interface::Seek(WebReportsDataContext&, std::int32_t databaseID,
                                             WebReportsSession& session, const PatchelComputerKey& key) {
    Bind(databaseID, session, key.first);
    if (results_ == nullptr) return;
    // The end is set first so that a computer without an index leaves the cursor there. Results
    // are kept by computer index, so the ID is turned into its index before the search.
    current_ = results_->end();
    std::uint32_t position = 0;
    if (!store_->GetComputerIndex().FindIndex(key.second, position)) return;
    current_ = FindComputerIndexIn(*results_, position);
}

bool patchel_result_iterator_interface::Equals(const webreports_iterator_interface& other) const {
    const auto& cursor = SameClass<patchel_result_iterator_interface>(other);
    return results_ == cursor.results_ && (AtEnd() ? cursor.AtEnd() : !cursor.AtEnd() && current_ == cursor.current_);
}

bool patchel_result_iterator_interface::IsVisibleToUser(WebReportsDataContext&, std::int32_t, WebReportsSession&,
                                                        const PatchelComputerKey&) {
    // The set is asked by index, which spares turning each result's index back into a computer ID.
    return results_ != nullptr && set_ != nullptr && set_->ContainsIndex(current_->GetComputerIndex());
}

const std::pair<const ComputerID, PatchelResultTime>& patchel_result_iterator_interface::Current() const {
    // The stored entry holds an index and a time, so the pair is built on each call. The returned
    // reference points into the cursor, and the next call replaces what it refers to.
    item_.emplace(store_->GetComputerOfIndex(current_->GetComputerIndex()), current_->GetTime());
    return *item_;
}

// ---- Operators ----

void user_iterator_interface::Begin(WebReportsDataContext&, std::int32_t, WebReportsSession& session,
                                    const std::string&) {
    // No visible set is picked for operators, unlike for the computers and Patchels above.
    users_ = &session.GetUserStore().GetUsers();
    current_ = users_->begin();
}

void user_iterator_interface::Seek(WebReportsDataContext&, std::int32_t, WebReportsSession& session,
                                   const std::string& key) {
    users_ = &session.GetUserStore().GetUsers();
    current_ = users_->find(key);
}

bool user_iterator_interface::Equals(const webreports_iterator_interface& other) const {
    const auto& cursor = SameClass<user_iterator_interface>(other);
    return users_ == cursor.users_ && (AtEnd() ? cursor.AtEnd() : !cursor.AtEnd() && current_ == cursor.current_);
}

// ---- Web reports ----

void web_report_iterator_interface::Begin(WebReportsDataContext&, std::int32_t, WebReportsSession& session,
                                          const WebReportID&) {
    // No visible set is bound here either; what is shown depends on the key and on the reports
    // already shown.
    reports_ = &session.GetWebReportStore().GetReports();
    current_ = reports_->begin();
}

void web_report_iterator_interface::Seek(WebReportsDataContext&, std::int32_t, WebReportsSession& session,
                                         const WebReportID& key) {
    reports_ = &session.GetWebReportStore().GetReports();
    current_ = reports_->find(key);
}

bool web_report_iterator_interface::Equals(const webreports_iterator_interface& other) const {
    const auto& cursor = SameClass<web_report_iterator_interface>(other);
    return reports_ == cursor.reports_ && (AtEnd() ? cursor.AtEnd() : !cursor.AtEnd() && current_ == cursor.current_);
}

bool web_report_iterator_interface::IsVisibleToUser(WebReportsDataContext&, std::int32_t, WebReportsSession&,
                                                    const WebReportID& key) {
    // A key for the server database accepts every report and leaves no trace in shown_.
    if (key.FromServerDatabase) return true;
    if (AtEnd()) return false;
    // The check changes state: the first question about a report ID answers true and a repeat
    // answers false, so it must be asked once per position. Begin and Seek do not clear shown_, so
    // an ID shown from one database stays hidden when the same cursor meets it in the next.
    return shown_.insert(current_->first).second;
}

// ---- Computer report times ----

void computer_report_time_iterator_interface::Begin(WebReportsDataContext&, std::int32_t databaseID,
                                                    WebReportsSession& session, const ComputerID&) {
    // The walk covers the computers that have a report time entry, which are then held against the
    // user's computer set.
    times_ = &session.GetComputerStore().GetReportTimes();
    set_ = FindSet(visible_, databaseID);
    current_ = times_->begin();
}

void computer_report_time_iterator_interface::Seek(WebReportsDataContext&, std::int32_t databaseID,
                                                   WebReportsSession& session, const ComputerID& key) {
    times_ = &session.GetComputerStore().GetReportTimes();
    set_ = FindSet(visible_, databaseID);
    current_ = times_->find(key);
}

bool computer_report_time_iterator_interface::Equals(const webreports_iterator_interface& other) const {
    const auto& cursor = SameClass<computer_report_time_iterator_interface>(other);
    return times_ == cursor.times_ && (AtEnd() ? cursor.AtEnd() : !cursor.AtEnd() && current_ == cursor.current_);
}

bool computer_report_time_iterator_interface::IsVisibleToUser(WebReportsDataContext&, std::int32_t, WebReportsSession&,
                                                              const ComputerID&) {
    // Looks each computer up in the set on its own, so unlike the computer cursor's check it does
    // not depend on the order of the questions.
    return set_ != nullptr && set_->count(current_->first) != 0;
}

// ---- Wizards ----

void wizard_iterator_interface::Begin(WebReportsDataContext&, std::int32_t, WebReportsSession& session,
                                      const WizardID&) {
    // Wizards are reached through the session's Patchel store, and no visible set is taken for
    // them.
    wizards_ = &session.GetPatchelStore().GetWizardStore().GetWizards();
    current_ = wizards_->begin();
}

void wizard_iterator_interface::Seek(WebReportsDataContext&, std::int32_t, WebReportsSession& session,
                                     const WizardID& key) {
    wizards_ = &session.GetPatchelStore().GetWizardStore().GetWizards();
    current_ = wizards_->find(key);
}

bool wizard_iterator_interface::Equals(const webreports_iterator_interface& other) const {
    const auto& cursor = SameClass<wizard_iterator_interface>(other);
    return wizards_ == cursor.wizards_ && (AtEnd() ? cursor.AtEnd() : !cursor.AtEnd() && current_ == cursor.current_);
}

// ---- Results of one property ----

std::optional<RetrievedPropertyID> ResolveResultProperty(WebReportsSession&, const property_id_result_lookup_key& key) {
    // The key already holds the session's ID, so nothing can fail; the optional only matches the
    // overload below, and Bind picks between the two by its key type.
    return key.property;
}

std::optional<RetrievedPropertyID> ResolveResultProperty(WebReportsSession& session,
                                                         const property_result_lookup_key& key) {
    // A property unknown to one database must not end the walk over the others, so the exception
    // becomes a last search by name and then an empty result. A default-constructed ID is how that
    // search reports no match. Other exceptions pass through.
    try {
        return FindRetrievedPropertyID(key.selector, session);
    } catch (const NoSuchRetrievedPropertyID&) {
        const RetrievedPropertyID byName = session.FindRetrievedPropertyID(key.selector.name);
        if (byName == RetrievedPropertyID{}) return std::nullopt;
        return byName;
    }
}

template <typename Key>
void property_result_cursor<Key>::Bind(std::int32_t databaseID, WebReportsSession& session, const Key& key) {
    set_ = FindSet(visible_, databaseID);
    store_ = &session.GetRetrievedPropertyResultStore();
    fetchMode_ = key.fetchMode;
    // Emptying the set invalidates current_, so Begin and Seek place it again after every bind.
    // Clearing property_ as well keeps the property of the former database from surviving when the
    // new one cannot resolve the key.
    computers_.clear();
    whole_ = true;
    property_.reset();
    const std::optional<RetrievedPropertyID> property = ResolveResultProperty(session, key);
    if (!property) return;
    property_ = *property;
}

template <typename Key>
void property_result_cursor<Key>::TakeSnapshot() {
    // Sets whole_ before any early return, since an empty set is also a complete answer when the
    // property is unresolved or has no result set.
    computers_.clear();
    whole_ = true;
    if (!property_) return;
    try {
        computers_ = store_->GetResultSet(*property_, fetchMode_).GetComputers();
    } catch (const NoSuchRetrievedPropertyID&) {
        computers_.clear();
    }
}

template <typename Key>
void property_result_cursor<Key>::Load() {
    // Fetches the result of the current computer alone, with the key's fetch flags. Without a
    // property the set is empty, so property_ is never read unset here.
    if (!AtEnd()) item_ = {*current_, store_->GetResult(*property_, *current_, fetchMode_)};
}

template <typename Key>
void property_result_cursor<Key>::Begin(WebReportsDataContext&, std::int32_t databaseID, WebReportsSession& session,
                                        const Key& key) {
    Bind(databaseID, session, key);
    // Must follow Bind, which supplies the property and flags it reads, and come before begin() is
    // taken, since it refills the set.
    TakeSnapshot();
    current_ = computers_.begin();
    Load();
}

// A seek answers a look-up of one computer's result, so it asks the set for
// that computer alone; the snapshot of every computer is taken only when the
// cursor moves on from it.
template <typename Key>
void property_result_cursor<Key>::Seek(WebReportsDataContext&, std::int32_t databaseID, WebReportsSession& session,
                                       const Key& key) {
    Bind(databaseID, session, key);
    if (property_) {
        try {
            // Leaves the set with one computer or none. A property without a result set counts as
            // no result.
            if (store_->GetResultSet(*property_, fetchMode_).Lookup(key.computer)) computers_.insert(key.computer);
        } catch (const NoSuchRetrievedPropertyID&) {}
    }
    // Set after Bind, which turns it to true; it tells Next that the set holds at most the sought
    // computer.
    whole_ = false;
    current_ = computers_.find(key.computer);
    Load();
}

template <typename Key>
void property_result_cursor<Key>::Next() {
    if (!whole_) {
        // The ID is copied out first because TakeSnapshot clears the set current_ points into. The
        // walk goes on at the first greater ID, so it works even if the sought computer has gone:
        // after a seek to 7, both {3, 7, 9} and {3, 9} lead to 9.
        const ComputerID sought = *current_;
        TakeSnapshot();
        current_ = computers_.upper_bound(sought);
    } else {
        ++current_;
    }
    Load();
}

template <typename Key>
bool property_result_cursor<Key>::Equals(const Base& other) const {
    const auto& cursor = static_cast<const property_result_cursor&>(other);
    // Each cursor has a set of its own, so positions of two cursors cannot be compared. Two
    // distinct cursors are equal only when both are at the end, even if they stand on the same
    // computer.
    return this == &cursor || (AtEnd() && cursor.AtEnd());
}

template <typename Key>
bool property_result_cursor<Key>::IsVisibleToUser(WebReportsDataContext&, std::int32_t, WebReportsSession&,
                                                  const Key&) {
    // Tests the computer at the position, not the one in the key.
    return set_ != nullptr && set_->count(*current_) != 0;
}

// The member templates are defined in this source file, so each key type in use has to be
// instantiated here. A new one also needs a ResolveResultProperty overload and a fetchMode and
// computer field.
template class property_result_cursor<property_id_result_lookup_key>;
template class property_result_cursor<property_result_lookup_key>;
