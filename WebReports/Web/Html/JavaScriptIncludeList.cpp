/*
 * Gathers the JavaScript one page needs and writes it out in one place. Pages first register
 * script files, inline functions and inline text, and Write later emits them in that order through
 * an HTMLWriter. The call builders in between only read the flags set by Include and
 * DeclareChoiceArrays, so a page registers before it builds its calls, or a debug line is logged
 * although the call is still returned. File and function numbers are plain indexes into the two
 * tables here, which therefore have to keep the order of the enums in the header.
 */
#include "WebReports/Web/Html/JavaScriptIncludeList.h"

#include "Sharewell/Format/LocalizedTexts.h"
#include "WebReports/Base/Text/DebugLog.h"
#include "WebReports/Data/Users/WebReportsUser.h"
#include "WebReports/Web/Html/HTMLWriter.h"

namespace {

// The position is the number of the Script enum: kToggleDisplay is 6 and picks "ToggleDisplay.js".
// A new file needs its enum value, its name here and a larger kCount together, because Include
// checks its range against kCount and not against this array.
constexpr const char* kScriptNames[] = {
    "headerjscript.js", "headerjscript_overwrite.js", "CreateRequest.js", "EvaluateString.js", "UpdateProgress.js",
    "UpdateCache.js",   "ToggleDisplay.js",           "HTMLSelect.js",    "HTMLInput.js",      "ScheduledActivity.js",
    "swfobject.js",
};

void LogMissing(const char* message) { LogDebugLine(message); }

// The definitions of the inline functions, in the order of InlineFunction.
constexpr const char* kInlineFunctions[] = {
    // limitText
    "function limitText(textAreaElem, limit) {\n"
    "\tif (textAreaElem.value.length > limit) textAreaElem.value = textAreaElem.value.substring(0, limit);\n"
    "}\n",
    // refresh: the page is one of the two frames of a double-buffered page
    "function refresh() {\n"
    "\tvar frames = parent.frames;\n"
    "\tif (frames.length > 0 && !frames[0].frameElement) {\n"
    "\t\tframes[0].location.reload(true);\n"
    "\t\tif (frames.length > 1) frames[1].location.reload(true);\n"
    "\t\treturn;\n"
    "\t}\n"
    "\tif (frames.length > 1) {\n"
    "\t\tif (window == frames[0]) frames[1].location.reload(true);\n"
    "\t\telse frames[0].location.reload(true);\n"
    "\t} else {\n"
    "\t\twindow.location.reload(false);\n"
    "\t}\n"
    "}\n",
    // loadRefresh
    "function loadRefresh(waitTime) {\n"
    "\tsetTimeout(\"refresh()\", waitTime * 1000);\n"
    "}\n",
    // switchBuffer
    "function switchBuffer() {\n"
    "\tvar frames = parent.frames;\n"
    "\tif (frames.length == 0 || !frames[0].frameElement) return;\n"
    "\tif (frames.length > 1) {\n"
    "\t\tvar mine = window == frames[0] ? 0 : 1;\n"
    "\t\tframes[mine].frameElement.style.visibility = 'visible';\n"
    "\t\tframes[1 - mine].frameElement.style.visibility = 'hidden';\n"
    "\t}\n"
    "}\n",
    // enableSelect
    "function enableSelect(selectChosenId) {\n"
    "\tvar obj = document.getElementById(selectChosenId);\n"
    "\tif (obj) obj.disabled = false;\n"
    "}\n",
    // disableSelect
    "function disableSelect(selectChosenId) {\n"
    "\tvar obj = document.getElementById(selectChosenId);\n"
    "\tif (obj) obj.disabled = true;\n"
    "}\n",
    // enableCheckbox
    "function enableCheckbox(checkboxId) {\n"
    "\tvar obj = document.getElementById(checkboxId);\n"
    "\tif (obj) obj.disabled = false;\n"
    "}\n",
    // disableCheckbox
    "function disableCheckbox(checkboxId) {\n"
    "\tvar obj = document.getElementById(checkboxId);\n"
    "\tif (obj) { obj.disabled = true; obj.checked = false; }\n"
    "}\n",
    // hideObject
    "function hideObject(objID) {\n"
    "\tvar obj = document.getElementById(objID);\n"
    "\tif (obj) obj.style.display = 'none';\n"
    "}\n",
    // showObject
    "function showObject(objID) {\n"
    "\tvar obj = document.getElementById(objID);\n"
    "\tif (obj) obj.style.display = 'block';\n"
    "}\n",
    // ChangeDisplay
    "function ChangeDisplay(changeID, changeProperty) {\n"
    "\tvar obj = document.getElementById(changeID);\n"
    "\tif (obj) obj.style.display = changeProperty;\n"
    "}\n",
    // OpenNewWindow
    "function OpenNewWindow(args, windowName, widthSize, heightSize, moreWindowArgs) {\n"
    "\tvar features = 'width=' + widthSize + ',height=' + heightSize + ',resizable=yes,status=yes';\n"
    "\tif (moreWindowArgs != '') features += ',' + moreWindowArgs;\n"
    "\tvar opened = window.open('/webreports?' + args, windowName, features);\n"
    "\tif (opened) opened.focus();\n"
    "}\n",
    // setFocus
    "function setFocus(objID) {\n"
    "\tvar obj = document.getElementById(objID);\n"
    "\tif (obj) obj.focus();\n"
    "}\n",
};

}  // namespace

// The enum value is the index, so it must be one of the enumerators; there is no range check.
// kLimitText is 0 and gets the first definition, kSetFocus is 12 and gets the last.
std::string JavaScriptIncludeList::InlineFunctionText(InlineFunction function) {
    return kInlineFunctions[static_cast<int>(function)];
}

// The flag makes a repeated call do nothing, so the paths keep the order of first inclusion: 6, 7,
// 6 gives two paths, ToggleDisplay.js before HTMLSelect.js. A number outside 0 to kCount - 1 adds
// nothing and is still returned unchanged.
int JavaScriptIncludeList::Include(int script) {
    if (script >= 0 && script < kCount && !included_[script]) {
        included_[script] = true;
        paths_.push_back(std::string("/JavaScript/") + kScriptNames[script]);
    }
    return script;
}

// The elements become keys with the value 1, so a script can test membership with a plain look-up.
// The set writes them sorted and once each, and an empty set still declares the array.
void JavaScriptIncludeList::DeclareArray(std::string_view name, const std::set<std::string>& elements) {
    const std::string array(name);
    inline_ += "var " + array + " = new Array();\n";
    for (const std::string& element : elements) inline_ += array + "['" + element + "'] = 1;\n";
}

// Setting the flag here is what keeps ChangeSelectCall from logging. One call per page is
// expected: a second one appends another "var keyValueMap = new Array();", which replaces the
// first map when the script runs.
void JavaScriptIncludeList::DeclareChoiceArrays(const ChoiceSites& sites) {
    Include(kHTMLSelect);
    choiceArraysDeclared_ = true;
    // Collects the pairs of all sites, so a pair that several sites share is written to
    // completeList once.
    std::set<std::pair<std::string, std::string>> all;
    inline_ += "var keyValueMap = new Array();\n";
    for (const auto& [site, choices] : sites) {
        inline_ += "  keyValueMap['" + HTMLWriter::EscapeScriptString(site) + "'] = new Array(\n";
        for (std::size_t i = 0; i < choices.size(); ++i) {
            // The comma goes before each pair except the first, so the argument list does not end
            // in one. A site without choices becomes an empty array.
            if (i > 0) inline_ += ",\n";
            inline_ += "\t\tnew Array('" + HTMLWriter::EscapeScriptString(choices[i].first) + "', '" +
                       HTMLWriter::EscapeScriptString(choices[i].second) + "')";
            all.insert(choices[i]);
        }
        inline_ += "); \n";
    }
    inline_ += "var completeList = new Array();\n";
    // The name only takes part in the ordering. Two pairs with the same identifier and different
    // names write the same line twice, which sets the same key to 0 again.
    for (const auto& [identifier, name] : all) {
        inline_ += "completeList['" + HTMLWriter::EscapeScriptString(identifier) + "'] = 0;\n";
    }
}

AttributeScript JavaScriptIncludeList::ToggleDisplayCall(const WebReportsUser& user, std::string_view elementID,
                                                         std::string_view imageID) const {
    return ToggleDisplayCall(user.GetImagesURL(), elementID, imageID);
}

// The images address comes first here but last in the script call.
AttributeScript JavaScriptIncludeList::ToggleDisplayCall(std::string_view imagesURL, std::string_view elementID,
                                                         std::string_view imageID) const {
    if (!IsIncluded(kToggleDisplay)) LogMissing("ToggleDisplay has not been defined.");
    return "ToggleDisplay( " + AttributeScript::String(elementID) + ", " + AttributeScript::String(imageID) + ", " +
           AttributeScript::String(imagesURL) + " );";
}

// The call refers to keyValueMap and completeList by name, so HTMLSelect.js alone is not enough:
// DeclareChoiceArrays must have run for the same page.
AttributeScript JavaScriptIncludeList::ChangeSelectCall(std::string_view sourceID, std::string_view targetID,
                                                        std::string_view noneSwitch) const {
    if (!IsIncluded(kHTMLSelect) || !choiceArraysDeclared_) LogMissing("ChangeSelect has not been defined.");
    const std::string none = noneSwitch == "0" ? std::string() : LocalizeText("[None]");
    return "ChangeSelect( " + AttributeScript::String(sourceID) + ", " + AttributeScript::String(targetID) +
           ", keyValueMap, completeList, " + AttributeScript::String(none) + ");";
}

// The array name goes in as code, so Identifier turns characters such as "." into "_".
// DeclareArray writes its name unchanged, so both agree only for a name that is already a plain
// identifier.
AttributeScript JavaScriptIncludeList::PreselectByNameCall(std::string_view listID, std::string_view arrayName) const {
    if (!IsIncluded(kHTMLSelect)) LogMissing("PreselectByName has not been defined.");
    return "PreselectByName( " + AttributeScript::String(listID) + ", " + AttributeScript::Identifier(arrayName) +
           " );";
}

AttributeScript JavaScriptIncludeList::MakeSelectedListCall(std::string_view sourceID,
                                                            std::string_view targetID) const {
    if (!IsIncluded(kHTMLSelect)) LogMissing("MakeSelectedList has not been defined.");
    // The translated text is passed through String like the identifiers, since a translation may
    // contain an apostrophe.
    return "MakeSelectedList( " + AttributeScript::String(sourceID) + ", " + AttributeScript::String(targetID) + ", " +
           AttributeScript::String(LocalizeText("None selected.")) + " );";
}

// There is no closing semicolon, so the result can itself be passed as the expression of
// SubmitOptionFormCall.
AttributeScript JavaScriptIncludeList::FindOutValueCall(const AttributeScript& expression) const {
    if (!IsIncluded(kHTMLInput)) LogMissing("FindOutValue has not been defined.");
    return "FindOutValue( " + expression + " )";
}

AttributeScript JavaScriptIncludeList::SubmitOptionFormCall(const AttributeScript& expression,
                                                            std::string_view text) const {
    if (!IsIncluded(kHTMLInput)) LogMissing("SubmitOptionForm has not been defined.");
    // JavaScript names are case-sensitive: the call needs the small "s", whatever the debug line
    // spells.
    return "submitOptionForm( " + expression + ", " + AttributeScript::String(text) + " )";
}

AttributeScript JavaScriptIncludeList::LoadSelectCall(std::string_view first, std::string_view second,
                                                      std::string_view third) const {
    if (!IsIncluded(kScheduledActivity)) LogMissing("LoadSelect has not been defined.");
    return "LoadSelect( " + AttributeScript::String(first) + ", " + AttributeScript::String(second) + ", " +
           AttributeScript::String(third) + " );";
}

AttributeScript JavaScriptIncludeList::SetAllCheckboxesCall(bool checked) const {
    if (!IsIncluded(kHTMLInput)) LogMissing("SetAllCheckboxes has not been defined");
    // The flag chooses between two whole literals, so no run-time text becomes code.
    return checked ? AttributeScript("SetAllCheckboxes( 1 );") : AttributeScript("SetAllCheckboxes( 0 );");
}

AttributeScript JavaScriptIncludeList::UpdateProgressCall(std::int32_t index) const {
    if (!IsIncluded(kUpdateProgress)) LogMissing("UpdateProgress has not been defined.");
    return "UpdateProgress(" + AttributeScript::Number(index) + ")";
}

// Changes nothing in the list, so what is registered after this call is missing from the page. The
// files come first and the inline text last, so that text can use the functions of both.
void JavaScriptIncludeList::Write(HTMLWriter& writer) const {
    if (writer.IsCSV()) return;
    for (const std::string& path : paths_) writer.WriteScriptInclude(path);
    // Avoids an empty script element on pages that only include files.
    if (functions_.empty() && inline_.empty()) return;
    writer.StartScript("");
    for (const std::string& function : functions_) writer.WriteScriptCode(function);
    writer.WriteScriptCode(inline_);
    writer.EndScript();
}

// Does not belong to a list and so cannot check anything: the page has to register kOpenNewWindow
// itself. The sizes go as strings because the function only joins them into its window features,
// and empty features become '', which it tests for before adding a comma.
AttributeScript OpenNewWindowCall(std::string_view addressArguments, std::string_view windowName, std::uint32_t width,
                                  std::uint32_t height, std::string_view features) {
    return "OpenNewWindow( " + AttributeScript::String(addressArguments) + ", " + AttributeScript::String(windowName) +
           ", " + AttributeScript::String(std::to_string(width)) + ", " +
           AttributeScript::String(std::to_string(height)) + ", " + AttributeScript::String(features) + " )";
}
