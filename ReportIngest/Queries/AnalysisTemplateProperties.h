#pragma once
// Reading the properties of an analysis template: a multipart/related MIME
// message with one part per property, whose headers name it ("subject"),
// number it ("x-property-id") and say whether its results keep statistics
// ("x-keep-statistics: true", ASCII case ignored).

#include <cstdint>
#include <string>
#include <vector>

#include "Sharewell/Base/ConstData.h"

struct AnalysisTemplateProperty {
    std::uint32_t PropertyID = 0;
    std::string Name;
    bool KeepStatistics = false;
};

// One record per part that has a non-empty "x-property-id", in order. A
// property number that is no decimal numeral raises the numeral errors.
std::vector<AnalysisTemplateProperty> ReadAnalysisTemplateProperties(ConstData templateText);
