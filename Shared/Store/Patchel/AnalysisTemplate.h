#pragma once
// Analysis templates: the MIME part of an analysis (a "multipart/related"
// message, one "application/x-vantrel-zazadivi-property" part per property)
// that lists the analysis's retrieved properties. ReadAnalysisTemplate reads
// one: a part's "Subject" is the name, "X-Property-ID" the number (a part
// without one adds nothing), "X-Relevance-Evaluation-Period" the period in
// the interval language, "X-Keep-Statistics" "true" in any case keeps
// statistics, and the body's lines, each followed by a blank, the relevance.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Sharewell/Base/ConstData.h"
#include "Sharewell/Time/Instant.h"

// One property of an analysis template.
struct AnalysisPropertyDefinition {
    std::uint32_t PropertyID = 0;
    std::string Name;
    std::string Relevance;
    std::optional<TimeInterval> EvaluationPeriod;
    bool KeepStatistics = false;

    bool operator==(const AnalysisPropertyDefinition&) const = default;

    // The two texts' lengths, plus 8 when an evaluation period is present.
    std::uint32_t EstimateMemoryUse() const;
};

using AnalysisPropertyDefinitions = std::vector<AnalysisPropertyDefinition>;

// Reads a template's text (the script of the template action) into the
// output. The numeral and interval errors of a bad property number or
// evaluation period propagate.
void ReadAnalysisTemplate(ConstData text, AnalysisPropertyDefinitions& output);
