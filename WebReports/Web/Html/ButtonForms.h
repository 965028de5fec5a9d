#pragma once
// Forms of one submit button: the reports form (posted or got), the hidden
// fields in order, then, when given, the hidden copies of a parameter set,
// and the button. The page that a change button's form reaches checks the
// login's form token; such a form is written by WriteChangeButtonForm
// (Pages/UserPages/UserPageSupport.h), which adds the token.

#include <string>
#include <string_view>
#include <utility>
#include <vector>

class URLParameters;
class WebReportsHTML;

using HiddenFields = std::vector<std::pair<std::string, std::string>>;

// label is markup (a page text as it is, or escaped by the caller).
void WriteButtonForm(WebReportsHTML& writer, std::string_view method, const HiddenFields& fields,
                     std::string_view label);
void WriteButtonForm(WebReportsHTML& writer, std::string_view method, const HiddenFields& fields,
                     const URLParameters& parameters, std::string_view label);
// The hidden fields alone, for a form that holds more than a button.
void WriteHiddenFields(WebReportsHTML& writer, const HiddenFields& fields);
