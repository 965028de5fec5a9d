#pragma once
// The parts of SOAPInterface that only its own file and its tests use; not for
// other production code.

#include "WebReports/Pages/RelevancePages/SOAPInterface.h"

std::string FillWSDLTemplate(std::string text, const WSDLValues& values);

std::string MakeSOAPFault(std::string_view faultCode, std::string_view faultString, std::string_view language);

// The response document (values in the page encoding; written as UTF-8).
std::string MakeSOAPRelevanceResponse(const std::vector<std::string>& answers, const std::string& targetNamespace);
