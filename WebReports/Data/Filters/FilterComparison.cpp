// Comparisons of filter parts, with which the per-user stores tell whether
// the visible sets they built for earlier filters still fit (equal means that
// nothing the visibility tests read has changed), and the parts' size
// estimates for the stores' usage statistics.

#include "Sharewell/Base/TextCompare.h"
#include "WebReports/Data/Filters/WebReportsFilter.h"

bool PropertyCondition::Equals(const PropertyCondition& other) const {
    return CompareIgnoringCase(ConstData(name), ConstData(other.name)) == 0 && values == other.values;
}

bool PropertyConditions::Equals(const PropertyConditions& other) const {
    if (conditions_.size() != other.conditions_.size()) return false;
    auto mine = conditions_.begin();
    auto theirs = other.conditions_.begin();
    for (; mine != conditions_.end(); ++mine, ++theirs) {
        if (GetMode(LowerCaseName(mine->second.name)) != other.GetMode(LowerCaseName(theirs->second.name)))
            return false;
        if (!mine->second.Equals(theirs->second)) return false;
    }
    return true;
}

bool LastReportTimeCondition::Equals(const LastReportTimeCondition& other) const {
    if (!active || !other.active) return active == other.active;
    return interval == other.interval && comparison == other.comparison;
}

bool ComputerFilter::Equals(const ComputerFilter& other) const {
    return properties.Equals(other.properties) && lastReportTime.Equals(other.lastReportTime) &&
           adPaths.Equals(other.adPaths) && groups.Equals(other.groups);
}

bool PatchelConditions::Equals(const PatchelConditions& other) const {
    const FilterMode PatchelConditions::*const modes[] = {
        &PatchelConditions::siteMode,   &PatchelConditions::idMode,         &PatchelConditions::categoryMode,
        &PatchelConditions::sourceMode, &PatchelConditions::severityMode,   &PatchelConditions::cveMode,
        &PatchelConditions::sansMode,   &PatchelConditions::releaseDateMode};
    for (const auto mode : modes) {
        if (this->*mode != other.*mode) return false;
    }
    if (releaseStart.IsValid() != other.releaseStart.IsValid() || releaseEnd.IsValid() != other.releaseEnd.IsValid())
        return false;
    const std::pair<FilterMode, std::set<std::string> PatchelConditions::*> sets[] = {
        {siteMode, &PatchelConditions::siteNames}, {categoryMode, &PatchelConditions::categories},
        {sourceMode, &PatchelConditions::sources}, {severityMode, &PatchelConditions::severities},
        {cveMode, &PatchelConditions::cves},       {sansMode, &PatchelConditions::sans}};
    for (const auto& [mode, set] : sets) {
        if (mode != kFilterOff && this->*set != other.*set) return false;
    }
    if (idMode != kFilterOff && ids != other.ids) return false;
    if (releaseDateMode != kFilterOff) {
        if (releaseStart.IsValid() && !(releaseStart == other.releaseStart)) return false;
        if (releaseEnd.IsValid() && !(releaseEnd == other.releaseEnd)) return false;
    }
    return comments == other.comments;
}

std::uint32_t EstimateTextSetSize(const std::set<std::string>& texts) {
    std::uint32_t size = 0;
    for (const std::string& text : texts) size += static_cast<std::uint32_t>(text.capacity()) + 28;
    return size;
}

std::uint32_t PropertyConditions::EstimateSize() const {
    std::uint32_t size = 0;
    for (const auto& [key, condition] : conditions_)
        size += static_cast<std::uint32_t>(key.capacity() + condition.name.capacity()) +
                EstimateTextSetSize(condition.values) + 48;
    for (const auto& [key, mode] : modes_) size += static_cast<std::uint32_t>(key.capacity()) + 16;
    return size;
}

std::uint32_t ComputerFilter::EstimateSize() const {
    std::uint32_t size = properties.EstimateSize() + EstimateTextSetSize(groups.values);
    for (const auto& [path, mode] : adPaths.GetPaths()) size += static_cast<std::uint32_t>(path.capacity()) + 16;
    return size;
}

std::uint32_t PatchelConditions::EstimateSize() const {
    std::uint32_t size = EstimateTextSetSize(siteNames) + 8 * static_cast<std::uint32_t>(ids.size()) +
                         EstimateTextSetSize(categories) + EstimateTextSetSize(sources) +
                         EstimateTextSetSize(severities) + EstimateTextSetSize(cves) + EstimateTextSetSize(sans);
    for (const CommentCondition& comment : comments) size += static_cast<std::uint32_t>(comment.text.capacity()) + 20;
    return size;
}
