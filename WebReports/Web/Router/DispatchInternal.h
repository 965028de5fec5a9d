#pragma once
// The parts of Dispatch that only its own file and its tests use; not for other
// production code.

#include "WebReports/Web/Router/Dispatch.h"

// RequestTooLarge when the parameters exceed kLargestRequestParameters.
void CheckRequestParameterSizes(const URLParameters& parameters);
// The same check on a body before it is parsed, in the body itself: no name
// or value of it is decoded or copied (but the page's name).
void CheckFormDataSizes(std::string_view formData, std::string_view contentType);

// Fills the parameters from the form data, expands a stored long query
// ("urlID") and logs them (passwords and saved-report codes left out).
// RequestTooLarge when the parameters hold more than
// kLargestRequestParameters beside the large input of their page: for the
// form data, before it is parsed.
void ParseRequestParameters(WebReportsDataContext& context, std::string_view formData, URLParameters& parameters,
                            std::string_view contentType, std::string_view host);
