#pragma once
// The identity of an analysis property: the analysis (site and object ID)
// and the property's number within it. A single-valued analysis reports its
// value as property 1.

#include <compare>
#include <cstdint>

struct RetrievedPropertyID {
    std::int32_t SiteID = 0;
    std::int32_t AnalysisID = 0;
    std::int32_t PropertyID = 0;

    friend bool operator==(const RetrievedPropertyID&, const RetrievedPropertyID&) = default;
    friend auto operator<=>(const RetrievedPropertyID&, const RetrievedPropertyID&) = default;
};
