#pragma once
// The parts of BackgroundProcess that only its own file and its tests use; not
// for other production code.

#include "WebReports/Base/BackgroundProcesses/BackgroundProcess.h"

// Each argument as a double quote, QuoteSafeArgument of it and a double quote,
// separated by one blank ("" for none).
std::string JoinProcessArguments(const std::vector<std::string>& arguments);

// A double quote, QuoteSafeArgument of the program's leaf name, a double
// quote, a blank and the argument text: how the run is logged.
std::string MakeCommandLine(std::string_view argumentText, const FileLocation& program);
