#pragma once
// The cursors over a session's record maps that every user may see: the
// comments of computers, actions and Patchels, the computer groups and the
// groups of each computer, the custom sites (as far as the filters' site
// parts let them through), the unmanaged assets with their sources and
// field kinds, and the historical computer and Patchel counts.

#include <cstdint>
#include <map>
#include <string>
#include <unordered_map>
#include <utility>

#include "Database/Queries/Computers/UnmanagedAssets.h"
#include "Database/Queries/History/HistoryQueries.h"
#include "Database/Queries/Sites/CustomSites.h"
#include "Store/Computer/CommentStore.h"
#include "Store/Patchel/ComputerGroupStore.h"
#include "WebReports/Data/Context/StoreIterators.h"
#include "WebReports/Data/Context/WebReportsDataContext.h"

// A walk over one map of a session's store in the map's own order, found by
// the map's key; every item visible. The concrete classes name the map and
// the store whose load the walk waits for.
template <typename Map, typename K, int Flag>
class store_map_cursor : public webreports_iterator_interface<typename Map::value_type, K> {
public:
    using Base = webreports_iterator_interface<typename Map::value_type, K>;
    using Select = const Map& (*)(WebReportsSession&);

    explicit store_map_cursor(Select select) : select_(select) {}
    void Begin(WebReportsDataContext&, std::int32_t, WebReportsSession& session, const K&) override {
        map_ = &select_(session);
        current_ = map_->begin();
    }
    void Seek(WebReportsDataContext&, std::int32_t, WebReportsSession& session, const K& key) override {
        map_ = &select_(session);
        current_ = map_->find(key);
    }
    void Mark(StoreLoadFlags& flags) const override { flags[Flag] = true; }
    bool Equals(const Base& other) const override {
        const auto& cursor = static_cast<const store_map_cursor&>(other);
        return map_ == cursor.map_ && (AtEnd() ? cursor.AtEnd() : !cursor.AtEnd() && current_ == cursor.current_);
    }
    void Next() override { ++current_; }
    bool AtEnd() const override { return map_ == nullptr || current_ == map_->end(); }
    bool IsVisibleToUser(WebReportsDataContext&, std::int32_t, WebReportsSession&, const K&) override { return true; }
    const typename Map::value_type& Current() const override { return *current_; }

private:
    const Select select_;
    const Map* map_ = nullptr;
    typename Map::const_iterator current_;
};

// The maps the walks read (RecordCursors.cpp).
const ComputerComments& SelectComputerComments(WebReportsSession& session);
const ActionComments& SelectActionComments(WebReportsSession& session);
const PatchelComments& SelectPatchelComments(WebReportsSession& session);
using ComputerGroupMap = std::unordered_map<VNTPatchelID, ComputerGroup, VNTPatchelIDHash>;
using GroupsOfComputerMap = std::unordered_map<ComputerID, VNTPatchelIDSet>;
const ComputerGroupMap& SelectComputerGroups(WebReportsSession& session);
const GroupsOfComputerMap& SelectGroupsOfComputers(WebReportsSession& session);
const CustomSiteMap& SelectCustomSites(WebReportsSession& session);
const UnmanagedAssetMap& SelectUnmanagedAssets(WebReportsSession& session);
const UnmanagedAssetSourceMap& SelectUnmanagedAssetSources(WebReportsSession& session);
const UnmanagedAssetFieldTypeMap& SelectUnmanagedAssetFields(WebReportsSession& session);
using ComputerHistoryMap = std::map<Instant, std::uint32_t>;
using PatchelHistoryMap = std::map<Instant, HistoricalPatchelCount>;
const ComputerHistoryMap& SelectComputerHistory(WebReportsSession& session);
const PatchelHistoryMap& SelectPatchelHistory(WebReportsSession& session);

class computer_comment_iterator_interface : public store_map_cursor<ComputerComments, ComputerID, StoreFlag::Comments> {
public:
    computer_comment_iterator_interface() : store_map_cursor(&SelectComputerComments) {}
};

class action_comment_iterator_interface : public store_map_cursor<ActionComments, ActionID, StoreFlag::Comments> {
public:
    action_comment_iterator_interface() : store_map_cursor(&SelectActionComments) {}
};

class patchel_comment_iterator_interface : public store_map_cursor<PatchelComments, VNTPatchelID, StoreFlag::Comments> {
public:
    patchel_comment_iterator_interface() : store_map_cursor(&SelectPatchelComments) {}
};

class computer_group_iterator_interface
    : public store_map_cursor<ComputerGroupMap, VNTPatchelID, StoreFlag::ComputerGroups> {
public:
    computer_group_iterator_interface() : store_map_cursor(&SelectComputerGroups) {}
};

class groups_of_computer_iterator_interface
    : public store_map_cursor<GroupsOfComputerMap, ComputerID, StoreFlag::ComputerGroups> {
public:
    groups_of_computer_iterator_interface() : store_map_cursor(&SelectGroupsOfComputers) {}
};

// Custom sites by name. The walk's key decides: a plain walk (empty name)
// shows them all unless a site part of either filter is active; a find
// shows the site when its name passes both site parts.
class custom_site_iterator_interface : public store_map_cursor<CustomSiteMap, CustomSiteName, StoreFlag::CustomSites> {
public:
    custom_site_iterator_interface() : store_map_cursor(&SelectCustomSites) {}
    bool IsVisibleToUser(WebReportsDataContext& context, std::int32_t databaseID, WebReportsSession& session,
                         const CustomSiteName& key) override;
};

class unmanagedasset_iterator_interface
    : public store_map_cursor<UnmanagedAssetMap, std::uint32_t, StoreFlag::UnmanagedAssets> {
public:
    unmanagedasset_iterator_interface() : store_map_cursor(&SelectUnmanagedAssets) {}
};

class unmanagedasset_source_iterator_interface
    : public store_map_cursor<UnmanagedAssetSourceMap, std::uint32_t, StoreFlag::UnmanagedAssets> {
public:
    unmanagedasset_source_iterator_interface() : store_map_cursor(&SelectUnmanagedAssetSources) {}
};

class unmanagedasset_field_iterator_interface
    : public store_map_cursor<UnmanagedAssetFieldTypeMap, std::uint32_t, StoreFlag::UnmanagedAssets> {
public:
    unmanagedasset_field_iterator_interface() : store_map_cursor(&SelectUnmanagedAssetFields) {}
};

class computer_history_iterator_interface
    : public store_map_cursor<ComputerHistoryMap, Instant, StoreFlag::ComputerHistory> {
public:
    computer_history_iterator_interface() : store_map_cursor(&SelectComputerHistory) {}
};

class patchel_history_iterator_interface
    : public store_map_cursor<PatchelHistoryMap, Instant, StoreFlag::PatchelHistory> {
public:
    patchel_history_iterator_interface() : store_map_cursor(&SelectPatchelHistory) {}
};
