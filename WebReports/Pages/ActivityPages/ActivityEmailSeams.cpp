/*
 * Keeps one process-wide set of three std::function objects and passes calls on to them.
 * InstallActivityEmailSeams replaces the whole set under a mutex, while the other functions work
 * from a copy of it. Where a function was not set, the caller gets a plain answer instead: false,
 * a simple table of inputs or an empty script.
 */
#include "WebReports/Pages/ActivityPages/ActivityEmailSeams.h"

#include <mutex>

#include "Sharewell/Format/LocalizedTexts.h"
#include "WebReports/Web/Html/WebReportsHTML.h"

namespace {

struct Seams {
    EmailAddressListParser parser;
    EmailInputsWriter inputs;
    AddEmailsScriptMaker script;
};

std::mutex seamLock;
// Callers must hold seamLock, since the reference reaches the shared object itself.
Seams& Installed() {
    static Seams seams;
    return seams;
}

// The lock ends with the return, so an installed function runs without it. It could otherwise
// deadlock by calling back in here, because std::mutex is not recursive.
Seams Copy() {
    std::lock_guard lock(seamLock);
    return Installed();
}

}  // namespace

void InstallActivityEmailSeams(EmailAddressListParser parser, EmailInputsWriter inputs, AddEmailsScriptMaker script) {
    std::lock_guard lock(seamLock);
    Installed() = Seams{std::move(parser), std::move(inputs), std::move(script)};
}

bool HasEmailAddressListParser() { return static_cast<bool>(Copy().parser); }

bool ParseActivityEmailAddresses(std::string& text, std::vector<std::string>& accepted) {
    const Seams seams = Copy();
    // Without the test, calling an empty std::function would throw std::bad_function_call.
    return seams.parser && seams.parser(text, accepted);
}

void WriteActivityEmailInputs(WebReportsHTML& writer, WebReportsDataContext& context, const std::string& userName,
                              const EmailInputValues& values, bool senderOnly) {
    const Seams seams = Copy();
    if (seams.inputs) {
        seams.inputs(writer, context, userName, values, senderOnly);
        return;
    }
    writer.StartTable("");
    const auto row = [&writer](const char* label, const char* name, const std::string& value) {
        writer.StartRow("");
        writer.WriteCell(writer.Escaped(LocalizeText(label)), "");
        writer.StartCell("");
        writer.WriteTextInput(name, 50, value, std::string(name) + "ID");
        writer.EndCell();
        writer.EndRow();
    };
    row("To: ", "EmailText", values.to);
    row("From: ", "EmailFrom", values.from);
    if (!senderOnly) {
        row("Subject: ", "EmailSubject", values.subject);
        writer.StartRow("");
        writer.WriteCell(writer.Escaped(LocalizeText("Message: ")), "");
        writer.StartCell("");
        writer.WriteTextArea("EmailDoc", 4, 50, values.message, "id=\"EmailDocID\"", true);
        writer.EndCell();
        writer.EndRow();
    }
    writer.EndTable();
}

std::string MakeActivityAddEmailsScript(WebReportsDataContext& context, const std::string& userName) {
    const Seams seams = Copy();
    return seams.script ? seams.script(context, userName) : std::string();
}
