#pragma once
// The scripts of one page: the script files it includes from "/JavaScript/",
// the inline functions and the inline text it writes into its head, and the
// call texts that pages put into load scripts and event attributes.
//
// Each call emitter checks that the page includes the file that defines the
// function it calls; when it does not, it writes a "debug" line naming the
// function and returns the call all the same. The calls are AttributeScript,
// code of an event attribute or a "javascript:" link: each text argument is
// written as a script string escaped for a script inside an attribute, and
// an argument that is script code (an expression, an array's name) is code.

#include <array>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "WebReports/Web/Html/HtmlAttributes.h"

class HTMLWriter;
class WebReportsUser;

class JavaScriptIncludeList {
public:
    enum Script : int {
        kHeaderScript = 0,
        kHeaderOverwrite = 1,
        kCreateRequest = 2,
        kEvaluateString = 3,
        kUpdateProgress = 4,
        kUpdateCache = 5,
        kToggleDisplay = 6,
        kHTMLSelect = 7,
        kHTMLInput = 8,
        kScheduledActivity = 9,
        kSWFObject = 10,
    };

    // The inline functions a page may register (their definitions are fixed).
    enum InlineFunction : int {
        kLimitText,        // limitText(textAreaElem, limit)
        kRefresh,          // refresh(): reloads the double-buffered frames
        kLoadRefresh,      // loadRefresh(waitTime): refresh() after waitTime seconds
        kSwitchBuffer,     // switchBuffer(): shows the frame it runs in, hides the other
        kEnableSelect,     // enableSelect(selectChosenId)
        kDisableSelect,    // disableSelect(selectChosenId)
        kEnableCheckbox,   // enableCheckbox(checkboxId)
        kDisableCheckbox,  // disableCheckbox(checkboxId): disabled and unchecked
        kHideObject,       // hideObject(objID)
        kShowObject,       // showObject(objID)
        kChangeDisplay,    // ChangeDisplay(changeID, changeProperty)
        kOpenNewWindow,    // OpenNewWindow(args, windowName, widthSize, heightSize, moreWindowArgs)
        kSetFocus,         // setFocus(objID)
    };
    // The definition text of an inline function.
    static std::string InlineFunctionText(InlineFunction function);

    // Adds "/JavaScript/" + the file's name once; returns the number.
    int Include(int script);
    bool IsIncluded(int script) const { return script >= 0 && script < kCount && included_[script]; }
    void IncludeProgressScripts() {
        Include(kCreateRequest);
        Include(kUpdateProgress);
    }
    void IncludeRelevanceScripts() {
        Include(kCreateRequest);
        Include(kEvaluateString);
    }
    // Registers an inline function; one registered twice is written twice.
    void AddFunction(InlineFunction function) { functions_.push_back(InlineFunctionText(function)); }
    void AddSetFocusFunction() { AddFunction(kSetFocus); }
    // Appends script text that the page writes inline after the functions.
    void AddInlineScript(std::string_view text) { inline_ += text; }
    // "var <name> = new Array();" and "<name>['<element>'] = 1;" per element
    // (the elements are not escaped: the caller's own texts).
    void DeclareArray(std::string_view name, const std::set<std::string>& elements);
    // The arrays the ChangeSelect script reads: keyValueMap from each site
    // name to its (identifier, name) pairs in the given order, and
    // completeList of every identifier (ordered by identifier, then name),
    // all escaped as script strings. Includes HTMLSelect.js.
    using ChoiceSites = std::map<std::string, std::vector<std::pair<std::string, std::string>>>;
    void DeclareChoiceArrays(const ChoiceSites& sites);
    bool HasChoiceArrays() const { return choiceArraysDeclared_; }

    // ---- Calls into the script files ----
    // "ToggleDisplay( '<element>', '<image>', '<the user's images URL>' );"
    AttributeScript ToggleDisplayCall(const WebReportsUser& user, std::string_view elementID,
                                      std::string_view imageID) const;
    AttributeScript ToggleDisplayCall(std::string_view imagesURL, std::string_view elementID,
                                      std::string_view imageID) const;
    // "ChangeSelect( '<source>', '<target>', keyValueMap, completeList, '<x>');"
    // with x empty when the switch is exactly "0", else the translated "[None]".
    AttributeScript ChangeSelectCall(std::string_view sourceID, std::string_view targetID,
                                     std::string_view noneSwitch) const;
    // "PreselectByName( '<list>', <array> );" (the array a name of the page's).
    AttributeScript PreselectByNameCall(std::string_view listID, std::string_view arrayName) const;
    AttributeScript MakeSelectedListCall(std::string_view sourceID, std::string_view targetID) const;
    AttributeScript FindOutValueCall(const AttributeScript& expression) const;
    // "submitOptionForm( <expression>, '<text>' )".
    AttributeScript SubmitOptionFormCall(const AttributeScript& expression, std::string_view text) const;
    AttributeScript LoadSelectCall(std::string_view first, std::string_view second, std::string_view third) const;
    AttributeScript SetAllCheckboxesCall(bool checked) const;
    AttributeScript UpdateProgressCall(std::int32_t index) const;

    // Writes a script element per included file, then one with the inline
    // functions and text (when there are any). Nothing in CSV output.
    void Write(HTMLWriter& writer) const;

    const std::vector<std::string>& GetIncludePaths() const { return paths_; }

private:
    static constexpr int kCount = 11;
    std::string inline_;
    std::vector<std::string> functions_;
    bool choiceArraysDeclared_ = false;
    std::array<bool, kCount> included_{};
    std::vector<std::string> paths_;
};

// "OpenNewWindow( '<args>', '<name>', '<width>', '<height>', '<features>' )",
// every argument a script string.
AttributeScript OpenNewWindowCall(std::string_view addressArguments, std::string_view windowName, std::uint32_t width,
                                  std::uint32_t height, std::string_view features);
