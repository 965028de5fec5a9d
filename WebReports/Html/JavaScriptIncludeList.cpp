/*
 * Collects the scripts a page needs while it is being built, then writes them together. Include
 * and the functions that add text only fill lists, so a script has to be registered before Write
 * runs to reach the page. The call-text builders return their text even when the script file
 * behind it is not included; they only log a line then.
 */
#include "WebReports/Html/JavaScriptIncludeList.h"

#include "WebReports/Html/HTMLWriter.h"
#include "WebReports/Text/DebugLog.h"

namespace {

// Indexed by the Script values, so the order must match that enumeration and the length must equal
// kCount.
constexpr const char* kScriptNames[] = {
    "headerjscript.js", "headerjscript_overwrite.js", "CreateRequest.js", "EvaluateString.js", "UpdateProgress.js",
    "UpdateCache.js",   "ToggleDisplay.js",           "HTMLSelect.js",    "HTMLInput.js",      "ScheduledActivity.js",
    "swfobject.js",
};

void LogMissing(const char* message) { LogDebugLine(message); }

}  // namespace

int JavaScriptIncludeList::Include(int script) {
    // A number out of range adds nothing but is still returned; the flag keeps a repeated script
    // from being listed twice.
    if (script >= 0 && script < kCount && !included_[script]) {
        included_[script] = true;
        paths_.push_back(std::string("/JavaScript/") + kScriptNames[script]);
    }
    return script;
}

void JavaScriptIncludeList::AddSetFocusFunction() {
    functions_.push_back(
        "function setFocus(objID) {\n\tvar obj = document.getElementById(objID);\n\tif (obj) obj.focus();\n}\n");
}

std::string JavaScriptIncludeList::FindOutValueCall(std::string_view expression) const {
    if (!IsIncluded(kHTMLInput)) LogMissing("FindOutValue has not been defined.");
    return "FindOutValue( " + std::string(expression) + " )";
}

std::string JavaScriptIncludeList::ToggleDisplayCall(std::string_view imagesURL, std::string_view elementID,
                                                     std::string_view imageID) const {
    if (!IsIncluded(kToggleDisplay)) LogMissing("ToggleDisplay has not been defined.");
    return "ToggleDisplay( '" + std::string(elementID) + "', '" + std::string(imageID) + "', '" +
           std::string(imagesURL) + "' );";
}

void JavaScriptIncludeList::Write(HTMLWriter& writer) const {
    if (writer.IsCSV()) return;
    for (const std::string& path : paths_) writer.WriteScriptInclude(path);
    if (functions_.empty() && inline_.empty()) return;
    writer.StartScript("");
    for (const std::string& function : functions_) writer.WriteRaw(function);
    writer.WriteRaw(inline_);
    writer.WriteRaw("\n");
    writer.EndScript();
}
