// Merging a saved filter (the source) into the report filter (the target):
// the source's conditions are added, and where the two disagree the source's
// values win; the result says that something of the target was overwritten.

#include <algorithm>

#include "WebReports/Data/Filters/WebReportsFilter.h"

bool MergeValueSetConditions(FilterMode sourceMode, const std::set<std::string>& source, FilterMode& targetMode,
                             std::set<std::string>& target) {
    if (sourceMode == kFilterOff) return false;
    if (sourceMode == targetMode) {
        target.insert(source.begin(), source.end());
        return false;
    }
    targetMode = sourceMode;
    target = source;
    return true;
}

bool MergePatchelIDs(FilterMode sourceMode, const std::vector<PatchelIdentity>& source, FilterMode& targetMode,
                     std::vector<PatchelIdentity>& target) {
    if (sourceMode == kFilterOff) return false;
    if (sourceMode == targetMode) {
        for (const PatchelIdentity& id : source) {
            if (std::find(target.begin(), target.end(), id) == target.end()) target.push_back(id);
        }
        return false;
    }
    targetMode = sourceMode;
    target = source;
    return true;
}

namespace {

bool MergeDatabases(const DatabaseFilter& source, DatabaseFilter& target) {
    if (!source.IsActive()) return false;
    bool conflict = false;
    for (const std::int32_t id : source.GetListedDatabases()) {
        if (source.Accepts(id)) {
            if (!target.Accepts(id)) {
                conflict = true;
                target.Include(id);
            }
        } else {
            target.Exclude(id);
        }
    }
    target.SetActive(true);
    return conflict;
}

bool MergeSites(const ValueSetCondition& source, ValueSetCondition& target) {
    if (source.mode == kFilterOff) return false;
    bool conflict = false;
    if (target.mode != kFilterOff && target.mode != source.mode) {
        conflict = true;
        target.values = source.values;
    } else {
        target.values.insert(source.values.begin(), source.values.end());
    }
    target.mode = source.mode;
    return conflict;
}

bool MergeProperties(const PropertyConditions& source, PropertyConditions& target) {
    if (!source.IsActive()) return false;
    if (!target.IsActive()) {
        target = source;
        return false;
    }
    bool conflict = false;
    for (const auto& [key, condition] : source.GetConditions()) {
        if (!source.HasMode(key)) continue;
        const FilterMode mode = source.GetMode(key);
        if (target.Find(key) != nullptr && target.GetMode(key) != mode) {
            conflict = true;
            target.Remove(key);
        }
        target.Add(condition, mode);
    }
    return conflict;
}

bool MergeComputers(const ComputerFilter& source, ComputerFilter& target) {
    if (!source.IsActive()) return false;
    bool conflict = false;
    if (!target.groups.IsEmpty() && target.groups.mode != source.groups.mode) conflict = true;
    target.groups.mode = source.groups.mode;
    target.groups.values.insert(source.groups.values.begin(), source.groups.values.end());
    if (target.adPaths.Merge(source.adPaths)) conflict = true;
    if (target.lastReportTime.active) {
        conflict = true;
        target.lastReportTime = source.lastReportTime;
    } else if (source.lastReportTime.active) {
        target.lastReportTime = source.lastReportTime;
    }
    if (MergeProperties(source.properties, target.properties)) conflict = true;
    return conflict;
}

bool MergePatchels(const PatchelConditions& source, PatchelConditions& target) {
    if (!source.IsActive()) return false;
    if (!target.IsActive()) {
        target = source;
        return false;
    }
    bool conflict = false;
    conflict |= MergeValueSetConditions(source.siteMode, source.siteNames, target.siteMode, target.siteNames);
    conflict |= MergeValueSetConditions(source.categoryMode, source.categories, target.categoryMode, target.categories);
    conflict |= MergeValueSetConditions(source.sourceMode, source.sources, target.sourceMode, target.sources);
    conflict |= MergeValueSetConditions(source.severityMode, source.severities, target.severityMode, target.severities);
    conflict |= MergeValueSetConditions(source.cveMode, source.cves, target.cveMode, target.cves);
    conflict |= MergeValueSetConditions(source.sansMode, source.sans, target.sansMode, target.sans);
    conflict |= MergePatchelIDs(source.idMode, source.ids, target.idMode, target.ids);
    for (const CommentCondition& comment : source.comments) target.MergeCommentCondition(comment);
    return conflict;
}

}  // namespace

bool WebReportsFilter::Merge(const WebReportsFilter& source) {
    bool conflict = MergeDatabases(source.databases_, databases_);
    conflict |= MergeSites(source.sites_, sites_);
    conflict |= MergeComputers(source.computers_, computers_);
    conflict |= MergePatchels(source.patchels_, patchels_);
    return conflict;
}
