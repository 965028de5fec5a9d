#pragma once
// The cursors the data context's store walks use: each knows one kind of
// store inside one database session, how to stand on its first item or on
// the item of a key, and which items the request's user may see. A cursor
// is rebound (Begin or Seek) for every database of a walk; the handle
// (WebReportsIterator) holds the sessions for as long as it lives.

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "Store/Action/Action.h"
#include "Store/ActionResult/ActionResultStore.h"
#include "Store/Computer/ComputerStore.h"
#include "Store/Patchel/VNTPatchel.h"
#include "Store/Property/RetrievedPropertyResultStore.h"
#include "Store/Site/UserStore.h"
#include "Store/Site/WebReportStore.h"
#include "Store/Wizard/WizardStore.h"
#include "WebReports/Data/Context/StoreIterators.h"
#include "WebReports/Data/Context/WebReportsDataContext.h"
#include "WebReports/Data/Sessions/PatchelResultTimeStore.h"
#include "WebReports/Data/StoreWalks/RetrievedPropertySelector.h"

class PatchelStore;

// A site part of a filter lets the site's display name through (an
// include part lists it, an exclude part does not; an inactive part lets
// every name through).
bool SitePartAccepts(const ValueSetCondition& sites, const std::string& name);

// The Patchels of the Patchel store in identity order; visible when the
// user's Patchel set of the database holds them.
class patchel_iterator_interface : public webreports_iterator_interface<VNTPatchel, VNTPatchelID> {
public:
    explicit patchel_iterator_interface(const VisiblePatchelSets& visible) : visible_(visible) {}
    void Begin(WebReportsDataContext& context, std::int32_t databaseID, WebReportsSession& session,
               const VNTPatchelID& key) override;
    void Seek(WebReportsDataContext& context, std::int32_t databaseID, WebReportsSession& session,
              const VNTPatchelID& key) override;
    void Mark(StoreLoadFlags& flags) const override { flags[StoreFlag::Patchels] = true; }
    bool Equals(const webreports_iterator_interface& other) const override;
    void Next() override { ++current_; }
    bool AtEnd() const override { return store_ == nullptr || current_ == ids_->end(); }
    bool IsVisibleToUser(WebReportsDataContext& context, std::int32_t databaseID, WebReportsSession& session,
                         const VNTPatchelID& key) override;
    const VNTPatchel& Current() const override;
    // The current Patchel is shown globally in its database.
    bool CurrentFlags() const;

private:
    void Bind(std::int32_t databaseID, WebReportsSession& session);

    const VisiblePatchelSets& visible_;
    const VisiblePatchelSet* set_ = nullptr;
    const PatchelStore* store_ = nullptr;
    const VNTPatchelIDSet* ids_ = nullptr;
    VNTPatchelIDSet::const_iterator current_;
};

// The computers of the computer store in ID order; visible when the user's
// computer set of the database holds them.
class computer_iterator_interface : public webreports_iterator_interface<ComputerID, ComputerID> {
public:
    explicit computer_iterator_interface(const VisibleComputerSets& visible) : visible_(visible) {}
    void Begin(WebReportsDataContext& context, std::int32_t databaseID, WebReportsSession& session,
               const ComputerID& key) override;
    void Seek(WebReportsDataContext& context, std::int32_t databaseID, WebReportsSession& session,
              const ComputerID& key) override;
    void Mark(StoreLoadFlags& flags) const override { flags[StoreFlag::Computers] = true; }
    bool Equals(const webreports_iterator_interface& other) const override;
    void Next() override { ++current_; }
    bool AtEnd() const override { return ids_ == nullptr || current_ == ids_->end(); }
    bool IsVisibleToUser(WebReportsDataContext& context, std::int32_t databaseID, WebReportsSession& session,
                         const ComputerID& key) override;
    const ComputerID& Current() const override { return *current_; }

private:
    void Bind(std::int32_t databaseID, WebReportsSession& session);

    const VisibleComputerSets& visible_;
    const VisibleComputerSet* set_ = nullptr;
    const std::set<ComputerID>* ids_ = nullptr;
    std::set<ComputerID>::const_iterator current_;
    // Both walk in ascending ID order: the visible IDs are passed once, in
    // step with the store's, instead of searched for each computer.
    std::vector<ComputerID>::const_iterator visibleNext_;
};

// The actions of the action store (the top-level ones, or all of them) in
// ID order. Visible when both filters' site parts accept the action's site
// and its source Patchel, when it has one, is visible to the user; an
// action without a source Patchel is hidden by a Patchel part with an
// include condition.
class action_cursor_base : public webreports_iterator_interface<std::pair<ActionID, const Action*>, ActionID> {
public:
    action_cursor_base(const VisiblePatchelSets& visible, bool allActions)
        : visible_(visible), allActions_(allActions) {}
    void Begin(WebReportsDataContext& context, std::int32_t databaseID, WebReportsSession& session,
               const ActionID& key) override;
    void Seek(WebReportsDataContext& context, std::int32_t databaseID, WebReportsSession& session,
              const ActionID& key) override;
    void Mark(StoreLoadFlags& flags) const override { flags[StoreFlag::Actions] = true; }
    bool Equals(const webreports_iterator_interface& other) const override;
    void Next() override { ++current_; }
    bool AtEnd() const override { return ids_ == nullptr || current_ == ids_->end(); }
    bool IsVisibleToUser(WebReportsDataContext& context, std::int32_t databaseID, WebReportsSession& session,
                         const ActionID& key) override;
    const std::pair<ActionID, const Action*>& Current() const override { return item_; }

private:
    void Bind(std::int32_t databaseID, WebReportsSession& session);

    const VisiblePatchelSets& visible_;
    const bool allActions_;
    const VisiblePatchelSet* set_ = nullptr;
    const std::set<ActionID>* ids_ = nullptr;
    std::set<ActionID>::const_iterator current_;
    std::pair<ActionID, const Action*> item_{0, nullptr};
};

class action_iterator_interface : public action_cursor_base {
public:
    explicit action_iterator_interface(const VisiblePatchelSets& visible) : action_cursor_base(visible, false) {}
};

class all_action_iterator_interface : public action_cursor_base {
public:
    explicit all_action_iterator_interface(const VisiblePatchelSets& visible) : action_cursor_base(visible, true) {}
};

using ComputerActionKey = std::pair<ComputerID, ActionID>;

// The results of the key's action by computer; visible for a computer the
// user may see that the action targets or that reported a result for it.
class action_result_iterator_interface
    : public webreports_iterator_interface<std::pair<ComputerID, ActionResultPtr>, ComputerActionKey> {
public:
    explicit action_result_iterator_interface(const VisibleComputerSets& visible) : visible_(visible) {}
    void Begin(WebReportsDataContext& context, std::int32_t databaseID, WebReportsSession& session,
               const ComputerActionKey& key) override;
    void Seek(WebReportsDataContext& context, std::int32_t databaseID, WebReportsSession& session,
              const ComputerActionKey& key) override;
    void Mark(StoreLoadFlags& flags) const override { flags[StoreFlag::ActionResults] = true; }
    bool Equals(const webreports_iterator_interface& other) const override;
    void Next() override;
    bool AtEnd() const override { return results_ == nullptr || current_ == results_->end(); }
    bool IsVisibleToUser(WebReportsDataContext& context, std::int32_t databaseID, WebReportsSession& session,
                         const ComputerActionKey& key) override;
    const std::pair<ComputerID, ActionResultPtr>& Current() const override { return item_; }

private:
    void Bind(std::int32_t databaseID, WebReportsSession& session, ActionID action);
    void Load();

    const VisibleComputerSets& visible_;
    const VisibleComputerSet* set_ = nullptr;
    const ActionResultStore* store_ = nullptr;
    ActionID action_ = 0;
    const ComputerResultMap* results_ = nullptr;
    ComputerResultMap::const_iterator current_;
    std::pair<ComputerID, ActionResultPtr> item_;
};

using PatchelComputerKey = std::pair<VNTPatchelID, ComputerID>;

// The result times of the key's Patchel by computer index; visible for a
// computer the user may see (one bit of the visible set per result).
class patchel_result_iterator_interface
    : public webreports_iterator_interface<std::pair<const ComputerID, PatchelResultTime>, PatchelComputerKey> {
public:
    explicit patchel_result_iterator_interface(const VisibleComputerSets& visible) : visible_(visible) {}
    void Begin(WebReportsDataContext& context, std::int32_t databaseID, WebReportsSession& session,
               const PatchelComputerKey& key) override;
    void Seek(WebReportsDataContext& context, std::int32_t databaseID, WebReportsSession& session,
              const PatchelComputerKey& key) override;
    void Mark(StoreLoadFlags& flags) const override { flags[StoreFlag::PatchelResults] = true; }
    bool Equals(const webreports_iterator_interface& other) const override;
    void Next() override { ++current_; }
    bool AtEnd() const override { return results_ == nullptr || current_ == results_->end(); }
    bool IsVisibleToUser(WebReportsDataContext& context, std::int32_t databaseID, WebReportsSession& session,
                         const PatchelComputerKey& key) override;
    const std::pair<const ComputerID, PatchelResultTime>& Current() const override;
    // The stored result under the cursor.
    const StoredPatchelResult& CurrentResult() const { return *current_; }

private:
    void Bind(std::int32_t databaseID, WebReportsSession& session, const VNTPatchelID& patchel);

    const VisibleComputerSets& visible_;
    const VisibleComputerSet* set_ = nullptr;
    const PatchelResultTimeStore* store_ = nullptr;
    const std::vector<StoredPatchelResult>* results_ = nullptr;
    std::vector<StoredPatchelResult>::const_iterator current_;
    mutable std::optional<std::pair<const ComputerID, PatchelResultTime>> item_;
};

// The operators of the user store by name; all visible.
class user_iterator_interface
    : public webreports_iterator_interface<std::pair<const std::string, UserInfo>, std::string> {
public:
    void Begin(WebReportsDataContext& context, std::int32_t databaseID, WebReportsSession& session,
               const std::string& key) override;
    void Seek(WebReportsDataContext& context, std::int32_t databaseID, WebReportsSession& session,
              const std::string& key) override;
    void Mark(StoreLoadFlags& flags) const override { flags[StoreFlag::Users] = true; }
    bool Equals(const webreports_iterator_interface& other) const override;
    void Next() override { ++current_; }
    bool AtEnd() const override { return users_ == nullptr || current_ == users_->end(); }
    bool IsVisibleToUser(WebReportsDataContext&, std::int32_t, WebReportsSession&, const std::string&) override {
        return true;
    }
    const std::pair<const std::string, UserInfo>& Current() const override { return *current_; }

private:
    const std::map<std::string, UserInfo, UserNameLess>* users_ = nullptr;
    std::map<std::string, UserInfo, UserNameLess>::const_iterator current_;
};

// The web reports of every session, each report ID shown once across the
// databases (a key whose FromServerDatabase flag is set skips that test).
class web_report_iterator_interface
    : public webreports_iterator_interface<std::pair<const WebReportID, WebReport>, WebReportID> {
public:
    void Begin(WebReportsDataContext& context, std::int32_t databaseID, WebReportsSession& session,
               const WebReportID& key) override;
    void Seek(WebReportsDataContext& context, std::int32_t databaseID, WebReportsSession& session,
              const WebReportID& key) override;
    void Mark(StoreLoadFlags&) const override {}
    bool Equals(const webreports_iterator_interface& other) const override;
    void Next() override { ++current_; }
    bool AtEnd() const override { return reports_ == nullptr || current_ == reports_->end(); }
    bool IsVisibleToUser(WebReportsDataContext& context, std::int32_t databaseID, WebReportsSession& session,
                         const WebReportID& key) override;
    const std::pair<const WebReportID, WebReport>& Current() const override { return *current_; }

private:
    const WebReportMap* reports_ = nullptr;
    WebReportMap::const_iterator current_;
    std::set<WebReportID, WebReportIDLess> shown_;
};

// The last report times of the computer store (hashed); visible for a
// computer the user may see.
class computer_report_time_iterator_interface
    : public webreports_iterator_interface<std::pair<const ComputerID, Instant>, ComputerID> {
public:
    explicit computer_report_time_iterator_interface(const VisibleComputerSets& visible) : visible_(visible) {}
    void Begin(WebReportsDataContext& context, std::int32_t databaseID, WebReportsSession& session,
               const ComputerID& key) override;
    void Seek(WebReportsDataContext& context, std::int32_t databaseID, WebReportsSession& session,
              const ComputerID& key) override;
    void Mark(StoreLoadFlags& flags) const override { flags[StoreFlag::Computers] = true; }
    bool Equals(const webreports_iterator_interface& other) const override;
    void Next() override { ++current_; }
    bool AtEnd() const override { return times_ == nullptr || current_ == times_->end(); }
    bool IsVisibleToUser(WebReportsDataContext& context, std::int32_t databaseID, WebReportsSession& session,
                         const ComputerID& key) override;
    const std::pair<const ComputerID, Instant>& Current() const override { return *current_; }

private:
    const VisibleComputerSets& visible_;
    const VisibleComputerSet* set_ = nullptr;
    const ComputerReportTimes* times_ = nullptr;
    ComputerReportTimes::const_iterator current_;
};

// The wizards of the Patchel store in ID order; all visible.
class wizard_iterator_interface : public webreports_iterator_interface<Wizard, WizardID> {
public:
    void Begin(WebReportsDataContext& context, std::int32_t databaseID, WebReportsSession& session,
               const WizardID& key) override;
    void Seek(WebReportsDataContext& context, std::int32_t databaseID, WebReportsSession& session,
              const WizardID& key) override;
    void Mark(StoreLoadFlags& flags) const override { flags[StoreFlag::Patchels] = true; }
    bool Equals(const webreports_iterator_interface& other) const override;
    void Next() override { ++current_; }
    bool AtEnd() const override { return wizards_ == nullptr || current_ == wizards_->end(); }
    bool IsVisibleToUser(WebReportsDataContext&, std::int32_t, WebReportsSession&, const WizardID&) override {
        return true;
    }
    const Wizard& Current() const override { return current_->second; }

private:
    const WizardStore::WizardMap* wizards_ = nullptr;
    WizardStore::WizardMap::const_iterator current_;
};

// What a walk over one property's results in one database is sought by:
// the property, the computer of a find, and the fetch flags handed to the
// result store (2: load the property's results in the background when they
// are needed; 3: at once).
struct property_id_result_lookup_key {
    RetrievedPropertyID property;
    ComputerID computer = 0;
    std::uint32_t fetchMode = 2;
};

// The session's ID of a key's property: the ID the key carries, or its
// selector resolved in the session (FindRetrievedPropertyID, then the
// session's own look-up of the name); none when the session has no such
// property.
std::optional<RetrievedPropertyID> ResolveResultProperty(WebReportsSession& session,
                                                         const property_id_result_lookup_key& key);
std::optional<RetrievedPropertyID> ResolveResultProperty(WebReportsSession& session,
                                                         const property_result_lookup_key& key);

// The computers with a result for the key's property, in ID order (a
// snapshot taken when the cursor begins, or when it moves on from the one
// computer a seek found), each with its result fetched
// with the key's flags; visible for a computer the user may see. The two
// walks over one property's results differ only in how the key names the
// property.
template <typename Key>
class property_result_cursor
    : public webreports_iterator_interface<std::pair<ComputerID, RetrievedPropertyResultPtr>, Key> {
public:
    using Base = webreports_iterator_interface<std::pair<ComputerID, RetrievedPropertyResultPtr>, Key>;

    explicit property_result_cursor(const VisibleComputerSets& visible) : visible_(visible) {}
    void Begin(WebReportsDataContext& context, std::int32_t databaseID, WebReportsSession& session,
               const Key& key) override;
    void Seek(WebReportsDataContext& context, std::int32_t databaseID, WebReportsSession& session,
              const Key& key) override;
    void Mark(StoreLoadFlags& flags) const override { flags[StoreFlag::PropertyResults] = true; }
    bool Equals(const Base& other) const override;
    void Next() override;
    bool AtEnd() const override { return set_ == nullptr || current_ == computers_.end(); }
    bool IsVisibleToUser(WebReportsDataContext& context, std::int32_t databaseID, WebReportsSession& session,
                         const Key& key) override;
    const std::pair<ComputerID, RetrievedPropertyResultPtr>& Current() const override { return item_; }

private:
    void Bind(std::int32_t databaseID, WebReportsSession& session, const Key& key);
    void TakeSnapshot();
    void Load();

    const VisibleComputerSets& visible_;
    const VisibleComputerSet* set_ = nullptr;
    RetrievedPropertyResultStore* store_ = nullptr;
    std::optional<RetrievedPropertyID> property_;
    std::uint32_t fetchMode_ = 2;
    std::set<ComputerID> computers_;  // every computer with a result, or only the one sought
    bool whole_ = true;
    std::set<ComputerID>::const_iterator current_ = computers_.end();
    std::pair<ComputerID, RetrievedPropertyResultPtr> item_;
};

// One property's results in one database, the property given by its ID.
class property_id_result_iterator_interface : public property_result_cursor<property_id_result_lookup_key> {
public:
    using property_result_cursor::property_result_cursor;
};

// One property's results in every database, the property named by a
// selector that each session resolves.
class property_result_iterator_interface : public property_result_cursor<property_result_lookup_key> {
public:
    using property_result_cursor::property_result_cursor;
};
