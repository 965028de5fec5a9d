#pragma once
// The scripts of one page: the script files it includes from "/JavaScript/",
// the inline functions and the inline text it writes into its head, and the
// call texts that pages put into load scripts and event attributes.

#include <array>
#include <string>
#include <string_view>
#include <vector>

class HTMLWriter;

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
    // Appends script text that the page writes inline after the functions.
    void AddInlineScript(std::string_view text) { inline_ += text; }
    // Registers the inline function setFocus(objID).
    void AddSetFocusFunction();

    // "FindOutValue( " + expression + " )"; a "debug" line when HTMLInput.js
    // is not included.
    std::string FindOutValueCall(std::string_view expression) const;
    // "ToggleDisplay( '" + element + "', '" + image + "', '" + imagesURL + "' );"
    std::string ToggleDisplayCall(std::string_view imagesURL, std::string_view elementID,
                                  std::string_view imageID) const;

    // Writes a script element per included file, then one with the inline
    // functions and text (when there are any). Nothing in CSV output.
    void Write(HTMLWriter& writer) const;

    const std::vector<std::string>& GetIncludePaths() const { return paths_; }

private:
    static constexpr int kCount = 11;
    std::array<bool, kCount> included_{};
    std::vector<std::string> paths_;
    std::vector<std::string> functions_;
    std::string inline_;
};
