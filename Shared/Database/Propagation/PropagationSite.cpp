/*
 * Implements the checked accessors, the ordering and the tag of a site, each decided by the stored
 * kind. A kind that does not fit is reported through REQUIREMENT, after which the method still
 * returns a usable value.
 */
#include "Database/Propagation/PropagationSite.h"

#include "Sharewell/Base/Numerals.h"
#include "Sharewell/Log/RequirementCheck.h"

const std::string& PropagationSite::GetOperatorName() const {
    REQUIREMENT(kind_ == Operator);
    return operatorName_;
}

const CustomSiteName& PropagationSite::GetCustomSiteName() const {
    REQUIREMENT(kind_ == Custom);
    return customSite_;
}

bool PropagationSite::IsLessThan(const PropagationSite& other) const {
    if (kind_ != other.kind_) return kind_ < other.kind_;
    switch (kind_) {
        case MasterAction: return false;
        case Operator: return operatorName_ < other.operatorName_;
        case Custom: return customSite_.GetName() < other.customSite_.GetName();
        // Two sites of the same unknown kind count as equal, so the ordering stays irreflexive.
        default: REQUIREMENT(false); return false;
    }
}

std::string PropagationSite::GetSiteTag(const MastheadOperatorList& operators) const {
    switch (kind_) {
        case Custom: return customSite_.GetDecoratedName();
        case Operator:
            return "opsite" +
                   FormatUnsignedDecimal(operators.FindByDatabaseName(ConstData(operatorName_)).GetSequenceNumber());
        // Unknown kinds share this branch with the master action site; only they fail the
        // requirement.
        default: REQUIREMENT(kind_ == MasterAction); return "actionsite";
    }
}
