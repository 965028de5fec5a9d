/*
 * Writes each one-button form straight to the page writer, opening and closing it within one call,
 * so a call must not stand inside another open form: HTML forms do not nest.
 */
#include "WebReports/Web/Html/ButtonForms.h"

#include "WebReports/Web/Html/WebReportsHTML.h"

// Opens and closes no form itself, so the caller does both around it; an empty list writes
// nothing, and a repeated name gives one input per pair.
void WriteHiddenFields(WebReportsHTML& writer, const HiddenFields& fields) {
    for (const auto& [name, value] : fields) writer.WriteHiddenInput(name, value);
}

void WriteButtonForm(WebReportsHTML& writer, std::string_view method, const HiddenFields& fields,
                     std::string_view label) {
    writer.StartReportsForm(method, "", "", "");
    WriteHiddenFields(writer, fields);
    writer.WriteSubmitButton(label);
    writer.EndForm();
}

void WriteButtonForm(WebReportsHTML& writer, std::string_view method, const HiddenFields& fields,
                     const URLParameters& parameters, std::string_view label) {
    writer.StartReportsForm(method, "", "", "");
    WriteHiddenFields(writer, fields);
    writer.WriteHiddenRequestParameters(parameters);
    writer.WriteSubmitButton(label);
    writer.EndForm();
}
