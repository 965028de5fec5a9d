#pragma once
// The parts of ReportLinks that only its own file and its tests use; not for
// other production code.

#include "WebReports/Web/Html/ReportLinks.h"

// The computers with a value of the analysis's property; "Multiple Results"
// comes back as it is.
Html MakeAnalysisValueLink(HTMLOutputMode mode, std::string_view text, const AnalysisPropertyReference& analysis,
                           std::string_view databaseName, std::string_view property, std::string_view value,
                           std::string_view extra);

std::string MakeAssetURL(std::string_view extra, std::string_view databaseName, std::uint32_t assetNumber);

std::string MakeOperatorURL(std::string_view extra, std::string_view databaseName, std::string_view operatorName);
