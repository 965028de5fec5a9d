#include "WebReports/Data/StoreWalks/AnalysisCursors.h"

#include "WebReports/Data/Sessions/WebReportsSession.h"

namespace {

// A database's shared set of a map of them, or null.
template <typename Sets>
const typename Sets::mapped_type::element_type* FindDatabaseSet(const Sets& sets, std::int32_t databaseID) {
    const auto found = sets.find(databaseID);
    return found == sets.end() ? nullptr : found->second.get();
}

}  // namespace

// ---- Analysis activations ----

void analysis_iterator_interface::Begin(WebReportsDataContext&, std::int32_t, WebReportsSession& session,
                                        const std::uint32_t&) {
    map_ = &session.GetAnalysisStore().GetActivations();
    current_ = map_->begin();
}

void analysis_iterator_interface::Seek(WebReportsDataContext&, std::int32_t, WebReportsSession& session,
                                       const std::uint32_t& key) {
    map_ = &session.GetAnalysisStore().GetActivations();
    current_ = map_->find(key);
}

bool analysis_iterator_interface::Equals(const webreports_iterator_interface& other) const {
    const auto& cursor = static_cast<const analysis_iterator_interface&>(other);
    return map_ == cursor.map_ && (AtEnd() ? cursor.AtEnd() : !cursor.AtEnd() && current_ == cursor.current_);
}

bool analysis_iterator_interface::IsVisibleToUser(WebReportsDataContext&, std::int32_t, WebReportsSession& session,
                                                  const std::uint32_t&) {
    const SiteID site = current_->second.GetAnalysisID(session.GetSiteIndex()).first;
    return session.GetSiteStore().HasSite(site);
}

// ---- Analyses with their best activation ----

void patchel_analysis_iterator_interface::Load() {
    best_ = AtEnd() ? 0 : store_->GetActivationForAnalysis(current_->first);
}

void patchel_analysis_iterator_interface::Begin(WebReportsDataContext&, std::int32_t, WebReportsSession& session,
                                                const VNTPatchelID&) {
    store_ = &session.GetAnalysisStore();
    map_ = &store_->GetAnalyses();
    current_ = map_->begin();
    Load();
}

void patchel_analysis_iterator_interface::Seek(WebReportsDataContext& context, std::int32_t databaseID,
                                               WebReportsSession& session, const VNTPatchelID& key) {
    Begin(context, databaseID, session, key);
    current_ = map_->find(key);
    Load();
}

void patchel_analysis_iterator_interface::Next() {
    ++current_;
    Load();
}

bool patchel_analysis_iterator_interface::Equals(const webreports_iterator_interface& other) const {
    const auto& cursor = static_cast<const patchel_analysis_iterator_interface&>(other);
    return map_ == cursor.map_ && (AtEnd() ? cursor.AtEnd() : !cursor.AtEnd() && current_ == cursor.current_);
}

// ---- Retrieved properties ----

void analysis_property_iterator_interface::Begin(WebReportsDataContext&, std::int32_t, WebReportsSession& session,
                                                 const RetrievedPropertyID&) {
    store_ = &session.GetRetrievedPropertyStore();
    map_ = &store_->GetProperties();
    current_ = map_->begin();
}

void analysis_property_iterator_interface::Seek(WebReportsDataContext&, std::int32_t, WebReportsSession& session,
                                                const RetrievedPropertyID& key) {
    store_ = &session.GetRetrievedPropertyStore();
    map_ = &store_->GetProperties();
    current_ = map_->find(key);
}

bool analysis_property_iterator_interface::Equals(const webreports_iterator_interface& other) const {
    const auto& cursor = static_cast<const analysis_property_iterator_interface&>(other);
    return map_ == cursor.map_ && (AtEnd() ? cursor.AtEnd() : !cursor.AtEnd() && current_ == cursor.current_);
}

bool analysis_property_iterator_interface::PassesPropertyRule(WebReportsSession& session,
                                                              const RetrievedProperty& property) {
    if (!property.IsAnalysis()) return true;
    const VNTPatchelID analysis{property.GetID().SiteID, property.GetID().AnalysisID};
    if (!session.GetSiteStore().HasSite(analysis.Site)) return false;
    const PatchelStore& patchels = session.GetPatchelStore();
    if (!patchels.HasPatchel(analysis) || patchels.GetPatchel(analysis).IsDeleted()) return false;
    const AnalysisStore& analyses = session.GetAnalysisStore();
    for (const std::uint32_t activation : analyses.GetActivationsOfAnalysis(analysis))
        if (analyses.HasActivation(activation) && analyses.GetActivation(activation).IsActive()) return true;
    return false;
}

bool analysis_property_iterator_interface::IsVisibleToUser(WebReportsDataContext&, std::int32_t,
                                                           WebReportsSession& session, const RetrievedPropertyID&) {
    return PassesPropertyRule(session, current_->second);
}

bool property_iterator_interface::IsVisibleToUser(WebReportsDataContext&, std::int32_t, WebReportsSession&,
                                                  const RetrievedPropertyID&) {
    return store_->IsListed(current_->first);
}

bool analysis_visible_property_iterator_interface::IsVisibleToUser(WebReportsDataContext&, std::int32_t,
                                                                   WebReportsSession& session,
                                                                   const RetrievedPropertyID&) {
    const RetrievedProperty& property = current_->second;
    if (!PassesPropertyRule(session, property)) return false;
    if (!property.IsAnalysis()) return true;
    return session.GetPatchelStore().IsVisible(VNTPatchelID{property.GetID().SiteID, property.GetID().AnalysisID});
}

// ---- Result times of every Patchel ----

void patchel_all_result_iterator_interface::Bind(std::int32_t databaseID, WebReportsSession& session) {
    computers_ = FindDatabaseSet(visibleComputers_, databaseID);
    patchels_ = FindDatabaseSet(visiblePatchels_, databaseID);
    store_ = &session.GetPatchelStore();
    results_ = &session.GetPatchelResultTimeStore();
    columnCount_ = results_->GetColumnCount();
}

bool IsPatchelColumnWalked(const PatchelStore& store, const VisiblePatchelSet* visible,
                           const PatchelResultColumn& column) {
    const VNTPatchelID& id = column.GetPatchel();
    if (column.Size() == 0) return false;
    if (visible != nullptr && visible->count(id) == 0) return false;
    if (store.GetAllIDs().count(id) == 0) return false;
    if (store.GetPatchel(id).GetKind() != PatchelKind::Patchel) return false;
    return store.IsVisible(id);
}

bool patchel_all_result_iterator_interface::Passes() const {
    return IsPatchelColumnWalked(*store_, patchels_, results_->GetColumn(column_));
}

void patchel_all_result_iterator_interface::SettleOnPatchel() {
    while (column_ < columnCount_ && !Passes()) ++column_;
    if (column_ < columnCount_) result_ = results_->GetColumn(column_).GetResults().begin();
}

void patchel_all_result_iterator_interface::Begin(WebReportsDataContext&, std::int32_t databaseID,
                                                  WebReportsSession& session, const VNTPatchelID&) {
    Bind(databaseID, session);
    column_ = 0;
    SettleOnPatchel();
}

void patchel_all_result_iterator_interface::Seek(WebReportsDataContext&, std::int32_t databaseID,
                                                 WebReportsSession& session, const VNTPatchelID& key) {
    Bind(databaseID, session);
    column_ = static_cast<PatchelResultTimeStore::ColumnNumber>(columnCount_);
    const std::optional<PatchelResultTimeStore::ColumnNumber> found = results_->FindColumnNumber(key);
    if (!found || results_->GetColumn(*found).Size() == 0) return;
    column_ = *found;
    result_ = results_->GetColumn(column_).GetResults().begin();
}

void patchel_all_result_iterator_interface::Next() {
    if (++result_ != results_->GetColumn(column_).GetResults().end()) return;
    ++column_;
    SettleOnPatchel();
}

bool patchel_all_result_iterator_interface::Equals(const webreports_iterator_interface& other) const {
    const auto& cursor = static_cast<const patchel_all_result_iterator_interface&>(other);
    if (results_ != cursor.results_) return false;
    if (AtEnd() || cursor.AtEnd()) return AtEnd() && cursor.AtEnd();
    return column_ == cursor.column_ && result_ == cursor.result_;
}

bool patchel_all_result_iterator_interface::IsVisibleToUser(WebReportsDataContext&, std::int32_t, WebReportsSession&,
                                                            const VNTPatchelID&) {
    return computers_ != nullptr && computers_->ContainsIndex(result_->GetComputerIndex());
}

const std::pair<const ComputerID, PatchelResultTime>& patchel_all_result_iterator_interface::Current() const {
    item_.emplace(results_->GetComputerOfIndex(result_->GetComputerIndex()), result_->GetTime());
    return *item_;
}
