#pragma once
// The cursors over the analyses and the retrieved properties of a session,
// and the walk over the result times of every Patchel.

#include <cstdint>
#include <unordered_map>
#include <utility>

#include "Store/Analysis/AnalysisStore.h"
#include "Store/Property/RetrievedPropertyStore.h"
#include "WebReports/Data/Context/StoreIterators.h"
#include "WebReports/Data/Context/WebReportsDataContext.h"
#include "WebReports/Data/Sessions/PatchelResultTimeStore.h"

class PatchelStore;

// The activations of the analysis store (hashed); visible when the
// activation's analysis belongs to one of the session's sites.
class analysis_iterator_interface
    : public webreports_iterator_interface<std::pair<const std::uint32_t, AnalysisActivation>, std::uint32_t> {
public:
    void Begin(WebReportsDataContext& context, std::int32_t databaseID, WebReportsSession& session,
               const std::uint32_t& key) override;
    void Seek(WebReportsDataContext& context, std::int32_t databaseID, WebReportsSession& session,
              const std::uint32_t& key) override;
    void Mark(StoreLoadFlags& flags) const override { flags[StoreFlag::Analyses] = true; }
    bool Equals(const webreports_iterator_interface& other) const override;
    void Next() override { ++current_; }
    bool AtEnd() const override { return map_ == nullptr || current_ == map_->end(); }
    bool IsVisibleToUser(WebReportsDataContext& context, std::int32_t databaseID, WebReportsSession& session,
                         const std::uint32_t& key) override;
    const std::pair<const std::uint32_t, AnalysisActivation>& Current() const override { return *current_; }

private:
    const AnalysisActivationMap* map_ = nullptr;
    AnalysisActivationMap::const_iterator current_;
};

// The analyses that have activations (hashed), each yielding the activation
// that stands for it (0 when none); all visible.
class patchel_analysis_iterator_interface : public webreports_iterator_interface<std::uint32_t, VNTPatchelID> {
public:
    void Begin(WebReportsDataContext& context, std::int32_t databaseID, WebReportsSession& session,
               const VNTPatchelID& key) override;
    void Seek(WebReportsDataContext& context, std::int32_t databaseID, WebReportsSession& session,
              const VNTPatchelID& key) override;
    void Mark(StoreLoadFlags& flags) const override { flags[StoreFlag::Analyses] = true; }
    bool Equals(const webreports_iterator_interface& other) const override;
    void Next() override;
    bool AtEnd() const override { return map_ == nullptr || current_ == map_->end(); }
    bool IsVisibleToUser(WebReportsDataContext&, std::int32_t, WebReportsSession&, const VNTPatchelID&) override {
        return true;
    }
    const std::uint32_t& Current() const override { return best_; }

private:
    void Load();

    const AnalysisStore* store_ = nullptr;
    const AnalysisStore::AnalysisMap* map_ = nullptr;
    AnalysisStore::AnalysisMap::const_iterator current_;
    std::uint32_t best_ = 0;
};

// The retrieved properties (hashed). A property that does not come from an
// analysis is visible; an analysis's property only while the analysis
// belongs to one of the session's sites, is not deleted and has an active
// activation.
class analysis_property_iterator_interface
    : public webreports_iterator_interface<std::pair<const RetrievedPropertyID, RetrievedProperty>,
                                           RetrievedPropertyID> {
public:
    void Begin(WebReportsDataContext& context, std::int32_t databaseID, WebReportsSession& session,
               const RetrievedPropertyID& key) override;
    void Seek(WebReportsDataContext& context, std::int32_t databaseID, WebReportsSession& session,
              const RetrievedPropertyID& key) override;
    void Mark(StoreLoadFlags& flags) const override { flags[StoreFlag::Properties] = true; }
    bool Equals(const webreports_iterator_interface& other) const override;
    void Next() override { ++current_; }
    bool AtEnd() const override { return map_ == nullptr || current_ == map_->end(); }
    bool IsVisibleToUser(WebReportsDataContext& context, std::int32_t databaseID, WebReportsSession& session,
                         const RetrievedPropertyID& key) override;
    const std::pair<const RetrievedPropertyID, RetrievedProperty>& Current() const override { return *current_; }

protected:
    static bool PassesPropertyRule(WebReportsSession& session, const RetrievedProperty& property);

    const RetrievedPropertyStore* store_ = nullptr;
    const RetrievedPropertyMap* map_ = nullptr;
    RetrievedPropertyMap::const_iterator current_;
};

// The properties the property store lists (its ordered index).
class property_iterator_interface : public analysis_property_iterator_interface {
public:
    void Mark(StoreLoadFlags& flags) const override {
        flags[StoreFlag::Properties] = true;
        flags[StoreFlag::Analyses] = true;
    }
    bool IsVisibleToUser(WebReportsDataContext& context, std::int32_t databaseID, WebReportsSession& session,
                         const RetrievedPropertyID& key) override;
};

// The property rule, and an analysis's property only while the Patchel
// store shows the analysis.
class analysis_visible_property_iterator_interface : public analysis_property_iterator_interface {
public:
    bool IsVisibleToUser(WebReportsDataContext& context, std::int32_t databaseID, WebReportsSession& session,
                         const RetrievedPropertyID& key) override;
};

// Whether the walk over every Patchel's results takes a column: it has
// results, the user's Patchel set of the database holds its Patchel (null:
// no set, every Patchel passes), and the Patchel store lists it as a
// Patchel proper shown globally.
bool IsPatchelColumnWalked(const PatchelStore& store, const VisiblePatchelSet* visible,
                           const PatchelResultColumn& column);

// The result times of every Patchel (hashed), Patchel by Patchel. A Patchel
// is walked when the user's Patchel set of the database holds it (a
// database without a set lets every Patchel through), the Patchel store
// lists it as a Patchel proper that is shown globally, and it has results;
// each result is visible for a computer the user may see. A find stands on
// the first result of the key's Patchel without those tests.
class patchel_all_result_iterator_interface
    : public webreports_iterator_interface<std::pair<const ComputerID, PatchelResultTime>, VNTPatchelID> {
public:
    patchel_all_result_iterator_interface(const VisibleComputerSets& computers, const VisiblePatchelSets& patchels)
        : visibleComputers_(computers), visiblePatchels_(patchels) {}
    void Begin(WebReportsDataContext& context, std::int32_t databaseID, WebReportsSession& session,
               const VNTPatchelID& key) override;
    void Seek(WebReportsDataContext& context, std::int32_t databaseID, WebReportsSession& session,
              const VNTPatchelID& key) override;
    void Mark(StoreLoadFlags& flags) const override { flags[StoreFlag::PatchelResults] = true; }
    bool Equals(const webreports_iterator_interface& other) const override;
    void Next() override;
    bool AtEnd() const override { return store_ == nullptr || column_ >= columnCount_; }
    bool IsVisibleToUser(WebReportsDataContext& context, std::int32_t databaseID, WebReportsSession& session,
                         const VNTPatchelID& key) override;
    const std::pair<const ComputerID, PatchelResultTime>& Current() const override;
    // The Patchel of the current result.
    const VNTPatchelID& CurrentPatchel() const { return results_->GetColumn(column_).GetPatchel(); }
    // The stored result under the cursor.
    const StoredPatchelResult& CurrentResult() const { return *result_; }

private:
    void Bind(std::int32_t databaseID, WebReportsSession& session);
    bool Passes() const;
    // From the current Patchel entry on, the first that passes, on its
    // first result.
    void SettleOnPatchel();

    const VisibleComputerSets& visibleComputers_;
    const VisiblePatchelSets& visiblePatchels_;
    const VisibleComputerSet* computers_ = nullptr;
    const VisiblePatchelSet* patchels_ = nullptr;
    const PatchelStore* store_ = nullptr;
    const PatchelResultTimeStore* results_ = nullptr;
    std::size_t columnCount_ = 0;
    PatchelResultTimeStore::ColumnNumber column_ = 0;
    std::vector<StoredPatchelResult>::const_iterator result_;
    mutable std::optional<std::pair<const ComputerID, PatchelResultTime>> item_;
};
